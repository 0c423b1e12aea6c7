// Index groups: the `index:` statement, the bracket lists of declarations and
// of `Sum` and `ForAll`, range evaluation, and the odometer that steps a
// group through its combinations with the last index varying fastest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expr/expr_state.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

// `index: name [= low:high]` after the keyword; false after a message.
bool parse_index_decl(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList global,
                      IndexVar& entry);

// Evaluates `low:high` now; false after a message.
bool eval_range(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                int& low, int& high);

// Marks `low[:high]` as the texts to be evaluated whenever the index starts;
// a single expression serves as both bounds. The texts stay in place and must
// outlive the entry. False after a missing-bracket message.
bool range_text(Session& ctx, char*& cursor, TextSpan& low_text, TextSpan& high_text);

// The list inside a declaration's brackets (cut at the ']'), pushed on `list`
// in text order; `count` receives how many. False after a message.
bool parse_decl_indexes(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                        IndexList global, IndexStack& list, size_t& count);

// The list inside the brackets of `Sum` or `ForAll` (cut at the ']'), pushed
// on the expander's list. False after a message.
bool parse_sum_indexes(Session& ctx, char*& cursor, IndexList global, IndexStack& current,
                       size_t& count);

// Starts the top n entries, the first in text order first, evaluating text
// ranges against the entries below each. False when a range cannot be
// evaluated (after the evaluator's message).
bool start_indexes(ExprState& ctx, const SymbolTable& constants, IndexStack& list, size_t n);

// True when none of the top n entries has an empty range.
bool ranges_nonempty(const IndexStack& list, size_t n);

// Under a budget of text (Session::text_per_step), the steps that one
// reading of the text from `begin` to `end` costs. A bracket after a word
// for which `own_steps` is true opens a body whose readings are charged
// with steps of their own. Null: every word is such.
int64_t text_steps(const Session& ctx, const char* begin, const char* end,
                   bool (*own_steps)(std::string_view word));

// What one step of the odometer gave: a new combination, the end (every
// combination has been produced, or the run's work budget is spent), or a
// failure (a range could not be evaluated, after the evaluator's message).
enum class Step { kCombination, kDone, kFailed };

// The entry at position p of a group: 0 is the top, the last in text order.
inline IndexVar& at_position(IndexStack& list, size_t p) { return list[list.size() - 1 - p]; }

// The steps the fastest wheel has left in its row.
inline int64_t steps_left_in_row(const IndexVar& fastest) {
  return int64_t{fastest.high} - fastest.value;
}

// Steps the fastest wheel within its row, within the run's budget; false,
// having taken nothing, at the row's end or where the budget is spent.
inline bool step_in_row(ExprState& ctx, IndexVar& fastest) {
  if (fastest.value >= fastest.high || ctx.work_left < fastest.step_cost) return false;
  ctx.work_left -= fastest.step_cost;
  ++fastest.value;
  return true;
}

// Steps the odometer once; inline, as every combination of every group
// takes a step.
inline Step next_indexes(ExprState& ctx, const SymbolTable& constants, IndexStack& list, size_t n) {
  // From the top down by address: the stack's size would take a division.
  IndexVar* top = &list.back();
  if (step_in_row(ctx, *top)) return Step::kCombination;
  if ((ctx.work_left -= top->step_cost) < 0) return Step::kDone;
  for (size_t p = 1; p < n; ++p) {
    IndexVar& entry = *(top - p);
    // An empty range is passed over; a full one moves on or carries.
    if (entry.high >= entry.low && entry.value < entry.high) {
      ++entry.value;
      return start_indexes(ctx, constants, list, p) ? Step::kCombination : Step::kFailed;
    }
  }
  return Step::kDone;
}

// True when the step just taken restarted the faster wheels of a group,
// evaluating their ranges again: the fastest stands at its start only then,
// as a step of its own moves it past.
inline bool restarted(IndexStack& list) {
  const IndexVar& fastest = list.back();
  return fastest.value == fastest.low;
}

}  // namespace tarnflux
