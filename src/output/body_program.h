// A recorded body compiled for the rows it is replayed over: what each of
// its items does is decided once, from what the item's site learnt, and the
// operators between its items are known from the record. A combination then
// runs the steps without asking again what an item is, how its subscripts
// get their values, or what waits in the queue of operators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/expr_state.h"
#include "output/expander_state.h"
#include "output/name_cache.h"
#include "tables/symbol_grid.h"

namespace tarnflux {

struct ProgramStep {
  enum class Kind : uint8_t {
    kVariable,         // written as a variable its grid holds
    kCheckedVariable,  // written as a variable once its grid says it has the name
    kConstant,         // the value of a constant its grid holds
    kNumber,           // a plain number of the text
    kFixed,            // the value of a constant without subscripts
    kIndex,            // the value of a bound index
    kText,             // written as it stands: a declared variable without subscripts
    kValue,            // the value of a parenthesised expression by its plan
  };
  Kind kind;
  uint32_t count;        // subscripts
  int grid;              // the grid of the name's lookup, or -1
  uint32_t first_value;  // its subscript values' place among the programs' values
  // The body's operators between the item before and this one.
  uint32_t first_op;
  uint32_t op_count;
  std::string_view base;  // the name's stem, a number's text, or the text
  double number;          // kNumber and kFixed: its value
  uint32_t place;         // kIndex: the index's place on the expander's list; kValue: the plan
};

// The value of a computed number of kind `kind`: its own `number` where it
// is fixed, the value of the index at `place` on the list `current`, else
// what its lookup found, `*found`.
inline double computed_value(ProgramStep::Kind kind, double number, uint32_t place,
                             const IndexVar* current, const double* found) {
  switch (kind) {
    case ProgramStep::Kind::kFixed: return number;
    case ProgramStep::Kind::kIndex: return current[place].value;
    default: return *found;
  }
}

// A subscript that is an index: its value comes from the expander's list.
struct ProgramIndex {
  uint32_t value;  // place among the programs' values
  uint32_t entry;  // the index's place on the expander's list
};

// What a row does to a subscript value of its program.
enum RowChange : uint8_t {
  kKept,      // the row keeps it
  kSet,       // set to the fastest index's value at each combination
  kUnneeded,  // the fastest index's, but what reads it takes that value itself
};

// A variable's name in a row: its stem and the suffixes of the subscripts
// before the first one that the row changes, made once, among a row's
// prefixes.
struct RowName {
  uint32_t at;
  uint32_t size;
  uint32_t made;  // subscripts in the prefix
  // The row changes the subscript after the prefix alone: the suffixes of
  // those after it follow it, made once too.
  bool single;
  uint32_t tail_at;
  uint32_t tail_size;
};

// A lookup in a row: by the span of its grid where the fastest index is its
// last subscript and no other, else by all its subscripts.
struct RowLookup {
  GridSpan span;
  bool spanned;
};

struct BodyProgram {
  uint32_t first_step;
  uint32_t step_count;
  uint32_t first_op;
  uint32_t trailing_ops;  // the operators after the last item, left queued
  uint32_t first_index;
  uint32_t index_count;
  uint32_t first_value;  // its steps' subscript values, the condition's first
  uint32_t value_count;
  // The steps that look up a name or run a plan before anything is written.
  uint32_t first_lookup;
  uint32_t lookups;
  // The plan + 1 of the condition of an `If` that is the body's one item,
  // whose own body the steps are; 0 for none.
  uint32_t guard;
  // When that condition is one constant of a grid with indexes for
  // subscripts: the step, among the programs' steps, that looks it up + 1.
  uint32_t condition;
  // Set once a row found that no row of the program has a template.
  bool no_template = false;
};

struct BodyPrograms {
  std::vector<BodyProgram> programs;
  std::vector<ProgramStep> steps;
  std::vector<char> ops;
  std::vector<ProgramIndex> indexes;
  std::vector<uint32_t> lookups;  // steps, by their place among the programs' steps
  // The subscript values of every step: numbers in place, indexes set for
  // each combination.
  std::vector<int> values;
  // Scratch of a row: the values set to the fastest index's at each
  // combination, the values that the lookups found, and each step's name as
  // far as the row does not change it.
  std::vector<uint32_t> varying;
  std::vector<uint8_t> changes;  // of each value of the program: a RowChange
  std::vector<double> found;
  std::string prefixes;
  std::vector<RowName> names;
  // Each lookup's entries in the row where its last subscript alone
  // changes; the condition's last.
  std::vector<RowLookup> row_lookups;
  std::string run_texts;  // of the row's run of terms
};

// Forgets every program: the statement buffer holds a new statement.
void clear_body_programs(BodyPrograms& programs);

// The program + 1 of the body with record `record` (a number, not + 1); -1
// when some item must be read the whole way each time; 0 while a
// parenthesised value or the `If` of the body has not learnt its plan (or
// the `If` its body's record) yet, to be compiled at a later row. `checked`
// when an undeclared variable is reported.
int32_t compile_body(BodyPrograms& programs, const ExprState& ctx, const ExpanderState& state,
                     const NameCache& cache, uint32_t record, bool checked);

}  // namespace tarnflux
