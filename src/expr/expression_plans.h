// What the evaluator learns about an expression of the statement the first
// time it evaluates it: its operands in order (numbers, constants with a
// value, bound indexes, parenthesised parts, subscripted names) and its
// operators, recorded while it reads them. A formula of a declaration or a
// body is evaluated once per combination of its indexes; with a plan, the
// later evaluations run a small program instead of reading the text, and
// fold the operands in the same order, by the same fold machine. A
// subscripted name is looked up again at each run, by its subscripts'
// values; where the text would say something (a name that has no value, a
// division by zero) the plan gives up before it says anything, and the
// text is read instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/place_map.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct Session;

struct PlanStep {
  enum class Kind : uint8_t { kNumber, kIndex, kPart, kName };
  Kind kind;
  char op;         // the operator after this operand; 0 after the last
  double number;   // kNumber: a number, or a constant that has a value
  uint32_t entry;  // kIndex: the index's place on the list's stack
  uint32_t part;   // kPart: the plan of the parenthesised part; kName: the name
};

// A subscripted name that a plan reads: each subscript is the plan of a
// part, and the flat name their values make is looked up at each run.
struct PlanName {
  std::string_view base;     // the name before its '[', in the statement's text
  uint32_t first_subscript;  // the part plans, in ExpressionPlans::subscripts
  uint32_t subscript_count;
  int grid;         // the constants grid that alone holds these names, or -1
  LookupHint hint;  // where the last lookup found its entry
};

// An index the plan reads: it must still be the one its name finds.
struct IndexCheck {
  uint32_t entry;
  std::string_view name;
};

// One instruction of a plan's program: the operands loaded and folded in
// the order the evaluator folds them, nested parts included, so that a run
// is a straight pass with no slots to shuffle. The indexes it reads are
// loaded first, each once, so that every operand is a value it set.
struct PlanOp {
  enum class Kind : uint8_t { kIndex, kNumber, kArith, kLookup };
  Kind kind;
  char op;        // kArith: the operator
  uint32_t dst;   // the value it sets
  uint32_t a;     // kArith: the operands; kLookup: the name; kIndex: the
  uint32_t b;     // index's place on the stack. kLookup: its subscripts'
                  // operands, in ExpressionPlans::arguments
  double number;  // kNumber
};

struct Plan {
  uint32_t first_step;
  uint32_t step_count;
  uint32_t first_check;  // the indexes of the plan and of its parts
  uint32_t check_count;
  char* end;                     // where the evaluation stops
  const SymbolTable* constants;  // the tables it was learnt with
  const IndexStack* stack;
  size_t stack_count;
  TablePlace constants_seen;  // entries of `constants` checked so far
  bool settled;               // checked against them once they were sealed
  bool checks_grid_names;     // an index it reads has a name a grid entry could have
  uint32_t first_op;          // its program: the index loads, then the rest
  uint32_t index_loads;
  uint32_t op_count;
  uint32_t value_count;  // values the program sets
  uint32_t result;       // the operand that is the result
  bool looks_up;         // the program looks a name up
  // The program is the lookup of one name whose subscripts are indexes, as
  // the condition of nearly every `If` is: its arguments' entries on the
  // stack from `first_entry` in ExpressionPlans::entries, to run without
  // the loads.
  bool index_lookup;
  uint32_t first_entry;
};

struct ExpressionPlans {
  PlaceMap places;  // plan number + 1, or -1 where the expression cannot be planned
  // The text being read is read once: a plan of it would serve nothing and
  // cost its memory, a plan for each expression of a long statement.
  bool once = false;
  std::vector<Plan> plans;
  std::vector<PlanStep> steps;
  std::vector<IndexCheck> checks;
  std::vector<PlanOp> ops;
  std::vector<PlanName> names;
  std::vector<uint32_t> subscripts;  // part plans of the names' subscripts
  std::vector<uint32_t> arguments;   // operands of the programs' lookups
  std::vector<uint32_t> entries;     // of the index lookups' subscripts
  std::vector<double> values;        // scratch for a run
  std::vector<double> lane_values;   // scratch for a run in lanes
  std::string flat;                  // scratch: the flat name of a lookup
};

// The operands of one expression as the evaluator read them, with the
// indexes they read; not plannable once an operand cannot be planned (a
// name of more subscripts than a grid has).
struct PlanRecord {
  std::vector<PlanStep> steps;
  std::vector<IndexCheck> checks;
  bool plannable = true;
};

// Notes that the record reads an index; an index read twice is checked once.
void add_check(PlanRecord& record, const IndexCheck& check);

// Forgets every plan: the statement buffer holds a new statement.
void clear_plans(ExpressionPlans& plans);

// The number + 1 of a plan kept in `plans`, 0 for none: what holds a plan
// across runs keeps this, as learning more plans may move them.
inline uint32_t plan_number(const ExpressionPlans& plans, const Plan* plan) {
  return plan == nullptr ? 0 : static_cast<uint32_t>(plan - plans.plans.data()) + 1;
}

// The plan learnt for the expression at `text` with these tables, if there
// is one and it still holds, else null.
const Plan* find_plan(const Session& ctx, ExpressionPlans& plans, const char* text,
                      const SymbolTable& constants, IndexList indexes);

// The name a plan looks up, its place in ExpressionPlans::names, when the
// plan is that one lookup by index subscripts (`index_lookup`): its
// subscripts' entries on the plan's stack are `entries` on. False for any
// other plan.
inline bool sole_lookup(const ExpressionPlans& plans, const Plan& plan, uint32_t& name,
                        const uint32_t*& entries) {
  if (!plan.index_lookup) return false;
  name = plans.ops[plan.first_op + plan.index_loads].a;
  entries = plans.entries.data() + plan.first_entry;
  return true;
}

// The value of the expression by its plan: the same operands, folded in the
// same order. False, with nothing said, where the text must be read to say
// what the evaluator says: a name without a value, a division by zero.
bool run_plan(Session& ctx, ExpressionPlans& plans, const Plan& plan, double& result);

// The most combinations one run in lanes serves.
inline constexpr size_t kPlanLanes = 64;
inline constexpr size_t kLaneBlock = 8;  // lanes of one vectorised step

// run_plan for `lanes` (at most kPlanLanes) combinations at once, which
// differ only in the index at place `entry` of the plan's list: it is
// `first` in the first, `first` + 1 in the next, and so on. Their values go
// to `results`; returns how many there are before the first combination
// where the plan gives up.
size_t run_plan_lanes(Session& ctx, ExpressionPlans& plans, const Plan& plan, uint32_t entry,
                      int first, size_t lanes, double* results);

// While text is read that is read once: no plan is learnt of it (nor, by
// the expander, a site of its names), which would serve nothing and cost
// its memory, some hundred bytes a name of a long statement.
class ReadOnce {
 public:
  ReadOnce(ExpressionPlans& plans, bool once) : plans_(plans), was_(plans.once) {
    plans_.once = once;
  }
  ~ReadOnce() { plans_.once = was_; }
  ReadOnce(const ReadOnce&) = delete;
  ReadOnce& operator=(const ReadOnce&) = delete;

 private:
  ExpressionPlans& plans_;
  bool was_;
};

// True when the expression at `text` is worth recording: a place of the
// statement that has no plan yet and was not found unplannable.
bool may_learn_plan(const Session& ctx, const ExpressionPlans& plans, const char* text);

// Keeps the plan of a parenthesised part, recorded plannable, for the step
// of the expression around it; the part's indexes join `outer`'s checks.
uint32_t add_part_plan(ExpressionPlans& plans, PlanRecord& part, PlanRecord& outer,
                       IndexList indexes, const SymbolTable& constants);

// Keeps a subscripted name for the step of the expression around it, its
// subscripts the part plans `subscripts`.
uint32_t add_name_plan(ExpressionPlans& plans, std::string_view base,
                       const std::vector<uint32_t>& subscripts, const SymbolTable& constants);

// Learns the plan of the expression evaluated from `text` to `end`, from its
// record, or that it has none.
void learn_plan(const Session& ctx, ExpressionPlans& plans, char* text, char* end,
                const SymbolTable& constants, IndexList indexes, PlanRecord& record);

}  // namespace tarnflux
