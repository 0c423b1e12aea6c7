/*
 * Ties the writer to its session and drops the per-statement caches together.
 */
#include "output/output_state.h"

namespace tarnflux {

OutputState::OutputState(InputStream& in, OutputSink& out, OutputSink& err, uint64_t hash_seed)
    : ExprState(in, out, err, hash_seed) {
  // The writer points back here, so the state must not move.
  writer.session = this;
}

void forget_statement(OutputState& ctx) {
  forget_expressions(ctx);
  clear_name_cache(ctx.name_cache);
  clear_body_records(ctx.expander);
  clear_body_programs(ctx.programs);
}

}  // namespace tarnflux
