/*
 * Drives the lp output one statement at a time: the one in hand is expanded and closed with ';',
 * then the next is read and what was learnt from the old text is dropped, until the input ends or
 * a step fails.
 */
#include "output/model_phase.h"

#include "input/input_state.h"
#include "input/statement_scanner.h"
#include "output/expander.h"
#include "output/name_cache.h"
#include "output/output_state.h"
#include "output/term_writer.h"

namespace tarnflux {

bool model_phase(OutputState& ctx, InputState& files, char* cursor, int section) {
  // Names learn their grids only from sealed tables, so this comes before any expansion.
  seal_tables(ctx);
  if (cursor == nullptr) return true;
  for (;;) {
    bool written = false;
    bool expands = section == kMaximise || section == kMinimise || section == kConstraints;
    if (expands && !rest_is_empty(cursor)) {
      if (ctx.observer != nullptr) ctx.observer->statement_begin(section);
      if (section == kMaximise && !write_objective_prefix(ctx.writer, "max: ")) return false;
      if (section == kMinimise && !write_objective_prefix(ctx.writer, "min: ")) return false;
      if (!expand_statement(ctx, cursor, written)) return false;
    }
    if (!expands && ctx.observer != nullptr && !rest_is_empty(cursor))
      ctx.observer->statement_passed(cursor, section);
    // `written` stays false for an empty or passed-over statement, so no stray ';' goes out.
    if (written && !put_operator(ctx.writer, ';')) return false;
    bool has_keyword;
    Read got = next_statement(ctx, *files.model_input, cursor, section, has_keyword);
    forget_statement(ctx);  // the caches knew the text that was there
    if (got != Read::kLine) {
      if (got == Read::kError) return false;
      return flush_pending(ctx.writer);  // the last statement's ';' ends the lp model
    }
  }
}

}  // namespace tarnflux
