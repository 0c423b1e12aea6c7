// The writer of the lp model and what the expander keeps, on top of the
// data source: everything a run holds but the driver's own.
#pragma once

#include "data/data_state.h"
#include "output/expander_state.h"
#include "output/name_cache.h"
#include "output/term_writer.h"

namespace tarnflux {

struct OutputState : DataState {
  OutputState(InputStream& in, OutputSink& out, OutputSink& err,
              uint64_t hash_seed = kFixedHashSeed);

  TermWriter writer;
  ExpanderState expander;
  NameCache name_cache;
};

// Forgets everything learnt about the text of the statement in hand, in one
// place: the model phase calls it whenever it takes the next statement.
void forget_statement(OutputState& ctx);

// Makes `file` the lp model output, which the term writer writes to.
inline void set_model_output(OutputState& ctx, std::unique_ptr<LineFile> file) {
  ctx.model_output = std::move(file);
  ctx.writer.out = ctx.model_output != nullptr ? ctx.model_output->out : nullptr;
}

}  // namespace tarnflux
