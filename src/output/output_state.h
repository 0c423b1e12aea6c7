// The writer of the lp model and what the expander keeps, on top of the
// data source: everything a run holds but the driver's own.
#pragma once

#include "data/data_state.h"
#include "output/expander_state.h"
#include "output/name_cache.h"
#include "output/term_writer.h"

namespace tarnflux {

struct OutputState : DataState {
  OutputState(InputStream& in, OutputSink& out, OutputSink& err);

  TermWriter writer;
  ExpanderState expander;
  NameCache name_cache;
};

}  // namespace tarnflux
