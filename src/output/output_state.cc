#include "output/output_state.h"

namespace tarnflux {

OutputState::OutputState(InputStream& in, OutputSink& out, OutputSink& err, uint64_t hash_seed)
    : DataState(in, out, err, hash_seed) {
  writer.session = this;
  // Everything learnt about the text of the statement in hand, in one place.
  forget_statement = [this] {
    clear_plans(plans);
    bracket_matches.clear();
    clear_name_cache(name_cache);
    clear_body_records(expander);
  };
}

}  // namespace tarnflux
