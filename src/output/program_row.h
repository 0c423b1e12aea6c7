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
  uint32_t number = 0;  // the program's, not + 1
  RowShape shape = RowShape::kSteps;
  std::string carry;  // those operators
  // At the statement level they go to the writer at once; in a body they
  // wait for the next item.
  bool waits = false;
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

// How a row's run ended.
enum class RowEnd {
  kEnd,        // the row is done
  kFailed,     // the writer failed
  kUndecided,  // the program cannot decide the current combination
};

// Makes `row` the row of program `number` (not + 1), each combination that
// writes followed by `separator`, and runs it from the current combination
// on. At kUndecided, which a name without its entry or a plan that gives up
// makes, the combination is still to be done, every operator before it
// queued or, at the statement level, given to the writer; the row goes on
// by run_program_row at the next combination.
RowEnd begin_program_row(OutputState& ctx, uint32_t number, char separator, ProgramRow& row,
                         bool& written);
RowEnd run_program_row(OutputState& ctx, ProgramRow& row, bool& written);

}  // namespace tarnflux
