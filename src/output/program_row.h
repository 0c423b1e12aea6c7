// A body's program run along the fastest wheel's row: each combination by
// the program's steps, or the row's terms as a run or by a template. A row
// reads nothing of the statement's text: a combination that its program
// cannot decide is handed back to the expander, which takes it the general
// way and then lets the row go on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/body_program.h"
#include "output/output_state.h"
#include "output/term_writer.h"

namespace tarnflux {

// Gives the writer the operators `ops`, in order.
[[gnu::always_inline]] inline bool give_operators(TermWriter& w, std::string_view ops) {
  for (char op : ops) {
    if (!put_operator(w, op)) return false;
  }
  return true;
}

// An item is about to be written: every operator waiting before it goes first.
[[gnu::always_inline]] inline bool release_queued(OutputState& ctx) {
  std::vector<char>& queued = ctx.expander.queued;
  if (queued.empty()) return true;
  if (!give_operators(ctx.writer, std::string_view(queued.data(), queued.size()))) return false;
  queued.clear();
  return true;
}

// What a row's combinations write, where it is one of the usual terms.
enum class RowShape {
  kSteps,       // any steps
  kOneName,     // one variable: nearly every row of a constraint
  kNumberName,  // a computed number and a variable: nearly every objective's
};

// A row by its program, from one combination to the next. Every
// combination that the condition lets through writes (each has a name), so
// the operators that one leaves for the next, those after its last item and
// the separator, are known: they are given to the writer where the queue
// would give them, and queued only where a combination is handed back and
// at the row's end.
struct ProgramRow {
  // No program is compiled while a row runs, and the programs stay where
  // they are.
  const BodyProgram* program;
  uint32_t number;  // the program's, not + 1
  RowShape shape;
  std::string carry;  // those operators
  // At the statement level they go to the writer at once; in a body they
  // wait for the next item.
  bool waits;
  bool carried = false;  // `carry` stands, unqueued, at the end of the queue
  // The last name's prefix and tail in the row.
  std::string_view prefix;
  std::string_view tail;
  // Where the carry is one operator, a row of one of the usual shapes leaves
  // the writer as it found it at each combination: after one written by the
  // steps, the rest are written as a run of terms. A row of any steps makes
  // a template of one such combination instead, where it has a few more
  // (`template_tries` times at most, where one cannot be made).
  TermRun run{};
  bool run_made = false;
  bool in_run = false;  // the writer stands as the run's terms leave it
  int template_tries = 0;
};

// The fewest combinations that a row is run for by its program. A shorter
// row goes by the body's record: making a row (its names' prefixes, its
// lookups' spans, its run of terms) costs it more than its steps save.
inline constexpr int64_t kShortestProgramRow = 5;

// The row of program `number` (not + 1) from the current combination on,
// each combination that writes followed by `separator`.
ProgramRow begin_program_row(OutputState& ctx, uint32_t number, char separator);

// How a row's run ended.
enum class RowEnd {
  kEnd,        // the row is done
  kFailed,     // the writer failed
  kUndecided,  // the program cannot decide the current combination
};

// Runs `row` from the current combination on. At kUndecided, which a name
// without its entry or a plan that gives up makes, the combination is still
// to be done, every operator before it queued; the row goes on by this
// again at the next combination.
RowEnd run_program_row(OutputState& ctx, ProgramRow& row, bool& written);

}  // namespace tarnflux
