#include "output/output_state.h"

namespace tarnflux {

OutputState::OutputState(InputStream& in, OutputSink& out, OutputSink& err)
    : DataState(in, out, err) {
  // Everything learnt about the text of the statement in hand, in one place.
  forget_statement = [this] {
    clear_plans(plans);
    clear_name_cache(name_cache);
    clear_body_records(expander);
  };
}

}  // namespace tarnflux
