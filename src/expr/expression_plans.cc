#include "expr/expression_plans.h"

#include <cassert>

#include "base/session.h"
#include "expr/arithmetic.h"
#include "expr/name_value.h"
#include "tables/flat_name.h"

namespace tarnflux {

namespace {

// Names of indexes are short: a plain loop beats a call to memcmp.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True when every index the plan reads is still the entry its name finds.
[[maybe_unused]] bool indexes_still_named(const IndexStack& stack, const IndexCheck* checks,
                                          uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!same_name(stack[checks[i].entry].name, checks[i].name)) return false;
  }
  return true;
}

// Keeps the recorded steps and checks as a plan that stops at `end`.
uint32_t keep_plan(ExpressionPlans& plans, const PlanRecord& record, char* end,
                   const SymbolTable& constants, IndexList indexes) {
  assert(record.plannable && !record.steps.empty() && record.steps.back().op == 0);
  Plan plan{static_cast<uint32_t>(plans.steps.size()),
            static_cast<uint32_t>(record.steps.size()),
            static_cast<uint32_t>(plans.checks.size()),
            static_cast<uint32_t>(record.checks.size()),
            end,
            &constants,
            indexes.stack,
            indexes.count,
            table_end(constants),
            false,
            false,
            0,
            0,
            0,
            0,
            0,
            false,
            false,
            0};
  plans.steps.insert(plans.steps.end(), record.steps.begin(), record.steps.end());
  plans.checks.insert(plans.checks.end(), record.checks.begin(), record.checks.end());
  for (const IndexCheck& check : record.checks)
    plan.checks_grid_names = plan.checks_grid_names || may_name_grid_entry(check.name);
  plans.plans.push_back(plan);
  return static_cast<uint32_t>(plans.plans.size() - 1);
}

// Writes the program of a plan: its operands loaded, and each fold emitted
// where the evaluator's fold machine makes it.
class ProgramWriter {
 public:
  explicit ProgramWriter(ExpressionPlans& plans) : plans_(plans) {}

  uint32_t expression(const Plan& plan) {
    auto fold = [this](uint32_t a, char op, uint32_t b) {
      plans_.ops.push_back(PlanOp{PlanOp::Kind::kArith, op, next_, a, b, 0});
      return next_++;
    };
    FoldSlots<uint32_t, decltype(fold)> slots(fold);
    for (uint32_t i = 0; i < plan.step_count; ++i) {
      const PlanStep step = plans_.steps[plan.first_step + i];
      switch (step.kind) {
        case PlanStep::Kind::kNumber: slots.operand() = load(step.number); break;
        case PlanStep::Kind::kIndex: slots.operand() = index(step.entry); break;
        case PlanStep::Kind::kPart: slots.operand() = expression(plans_.plans[step.part]); break;
        case PlanStep::Kind::kName: slots.operand() = lookup(step.part); break;
      }
      if (step.op == 0) break;
      slots.push_operator(step.op);
    }
    return slots.finish();
  }

  uint32_t values() const { return next_; }
  // The loads of the indexes read, to go before the rest of the program.
  const std::vector<PlanOp>& index_loads() const { return loads_; }

 private:
  // The value that holds the index at `entry` of the stack, loaded once.
  uint32_t index(uint32_t entry) {
    for (const PlanOp& load : loads_) {
      if (load.a == entry) return load.dst;
    }
    loads_.push_back(PlanOp{PlanOp::Kind::kIndex, 0, next_, entry, 0, 0});
    return next_++;
  }

  // The subscripts' programs, then the lookup of the name their values
  // make. A subscript may read names of its own, whose arguments go first.
  uint32_t lookup(uint32_t name) {
    const PlanName& read = plans_.names[name];
    std::vector<uint32_t> operands;
    for (uint32_t k = 0; k < read.subscript_count; ++k) {
      uint32_t part = plans_.subscripts[read.first_subscript + k];
      operands.push_back(expression(plans_.plans[part]));
    }
    uint32_t first = static_cast<uint32_t>(plans_.arguments.size());
    plans_.arguments.insert(plans_.arguments.end(), operands.begin(), operands.end());
    plans_.ops.push_back(PlanOp{PlanOp::Kind::kLookup, 0, next_, name, first, 0});
    return next_++;
  }

  uint32_t load(double number) {
    plans_.ops.push_back(PlanOp{PlanOp::Kind::kNumber, 0, next_, 0, 0, number});
    return next_++;
  }

  ExpressionPlans& plans_;
  std::vector<PlanOp> loads_;
  uint32_t next_ = 0;
};

// Marks a plan whose program loads indexes and looks up one name with them
// as its subscripts, and keeps the entries they come from.
void note_index_lookup(ExpressionPlans& plans, Plan& plan) {
  plan.index_lookup = false;
  if (plan.op_count != plan.index_loads + 1) return;
  const PlanOp* ops = plans.ops.data() + plan.first_op;
  const PlanOp& lookup = ops[plan.index_loads];
  if (lookup.kind != PlanOp::Kind::kLookup) return;
  assert(lookup.dst == plan.result);  // the only value not loaded
  const PlanName& name = plans.names[lookup.a];
  const uint32_t* arguments = plans.arguments.data() + lookup.b;
  size_t first = plans.entries.size();
  for (uint32_t k = 0; k < name.subscript_count; ++k) {
    const PlanOp* load = nullptr;
    for (uint32_t i = 0; i < plan.index_loads; ++i) {
      if (ops[i].dst == arguments[k]) load = &ops[i];
    }
    if (load == nullptr) {
      plans.entries.resize(first);
      return;
    }
    plans.entries.push_back(load->a);
  }
  plan.index_lookup = true;
  plan.first_entry = static_cast<uint32_t>(first);
}

void write_program(ExpressionPlans& plans, Plan& plan) {
  plan.first_op = static_cast<uint32_t>(plans.ops.size());
  ProgramWriter writer(plans);
  plan.result = writer.expression(plan);
  const std::vector<PlanOp>& loads = writer.index_loads();
  plans.ops.insert(plans.ops.begin() + plan.first_op, loads.begin(), loads.end());
  plan.index_loads = static_cast<uint32_t>(loads.size());
  plan.op_count = static_cast<uint32_t>(plans.ops.size()) - plan.first_op;
  plan.value_count = writer.values();
  for (uint32_t i = plan.first_op; i < plans.ops.size(); ++i)
    plan.looks_up = plan.looks_up || plans.ops[i].kind == PlanOp::Kind::kLookup;
  note_index_lookup(plans, plan);
  if (plans.values.size() < plan.value_count) plans.values.resize(plan.value_count);
}

bool look_up_by_name(ExpressionPlans& plans, const Plan& plan, PlanName& name, const int* values,
                     double& value);

// The value of the name its subscripts' values make, found as the
// evaluator finds it: by the grid that alone can hold it, else by the
// whole lookup order. False when it has none.
inline bool look_up(ExpressionPlans& plans, const Plan& plan, PlanName& name, const int* values,
                    double& value) {
  if (name.grid >= 0) {
    if (Found found = find_in_grid(*plan.constants, name.grid, values); found.has_value) {
      value = found.value;
      return true;
    }
  }
  return look_up_by_name(plans, plan, name, values, value);
}

// The whole lookup order, by the flat name.
[[gnu::noinline]] bool look_up_by_name(ExpressionPlans& plans, const Plan& plan, PlanName& name,
                                       const int* values, double& value) {
  build_flat_name(plans.flat, name.base, values, name.subscript_count);
  NameValue found = name_value_of(find_symbol(*plan.constants, plans.flat, name.hint),
                                  IndexList{plan.stack, plan.stack_count}, plans.flat);
  value = found.value;
  return found.kind != NameValue::Kind::kNone;
}

// The lookup `op` of a plan's program in lane `lane`, its arguments among
// the values `v`. In line: a name of a grid that alone holds it, the lookup
// of nearly every plan that has one, is found by its subscripts' values
// without a call.
template <size_t kStride>
inline bool run_lookup(ExpressionPlans& plans, const Plan& plan, const PlanOp& op, double* v,
                       size_t lane) {
  PlanName& name = plans.names[op.a];
  const uint32_t* arguments = plans.arguments.data() + op.b;
  int values[kMaxGridDims];
  for (uint32_t k = 0; k < name.subscript_count; ++k)
    values[k] = to_index_int(v[arguments[k] * kStride + lane]);
  return look_up(plans, plan, name, values, v[op.dst * kStride + lane]);
}

// The program of a plan, run in `lanes` lanes, each value `kStride` wide:
// the lanes differ only in the index at place `entry` of the plan's list,
// which is `first` in lane 0, `first` + 1 in lane 1, and so on. One run
// serves a single combination (kStride 1) or the entries of a row. Returns
// how many lanes ran to the end before the first where the plan gives up.
template <size_t kStride>
[[gnu::always_inline]] inline size_t run_program(Session& ctx, ExpressionPlans& plans,
                                                 const Plan& plan, double* v, size_t lanes,
                                                 uint32_t entry, int first) {
  static_assert(kStride == 1 || kStride == kPlanLanes);
  // The lanes still running: a single lane runs until it gives up, so its
  // loops need no count.
  auto width = [&]() -> size_t {
    if constexpr (kStride == 1) {
      return 1;
    } else {
      return lanes;
    }
  };
  // The arithmetic runs in blocks of kLaneBlock lanes, a loop the compiler
  // turns into vector operations; a block's lanes past `lanes` work on
  // values that nothing reads.
  auto each_lane = [&](auto&& work) {
    if constexpr (kStride == 1) {
      work(0);
    } else {
      static_assert(kStride % kLaneBlock == 0);
      const size_t blocks = (lanes + kLaneBlock - 1) / kLaneBlock;
      for (size_t b = 0; b < blocks * kLaneBlock; b += kLaneBlock) {
        for (size_t l = b; l < b + kLaneBlock; ++l) work(l);
      }
    }
  };
  // Where a lane gives up, it and the lanes after it stop.
  auto stop_at = [&lanes](size_t l) {
    lanes = l;
    return l > 0;
  };
  const PlanOp* ops = plans.ops.data() + plan.first_op;
  uint32_t i = 0;
  // A plan that reads no index may have been learnt with no list at all.
  if (plan.index_loads > 0) {
    const IndexVar* stack = plan.stack->data();
    for (; i < plan.index_loads; ++i) {
      double* dst = v + ops[i].dst * kStride;
      if (kStride > 1 && ops[i].a == entry) {
        each_lane([&](size_t l) { dst[l] = static_cast<double>(first) + static_cast<double>(l); });
      } else {
        const double value = stack[ops[i].a].value;
        each_lane([&](size_t l) { dst[l] = value; });
      }
    }
  }
  for (; i < plan.op_count; ++i) {
    const PlanOp& op = ops[i];
    // Each case finds its operands and result itself: a pointer held across
    // the dispatch would take a register the lookups need.
    auto dst = [v, &op](size_t l) -> double& { return v[op.dst * kStride + l]; };
    // One dispatch for each operation: the arithmetic by its operator, each
    // case folding as the evaluator does.
    switch (op.op) {
      case '+':
        each_lane([&](size_t l) {
          dst(l) = arith(ctx, v[op.a * kStride + l], '+', v[op.b * kStride + l]);
        });
        break;
      case '-':
        each_lane([&](size_t l) {
          dst(l) = arith(ctx, v[op.a * kStride + l], '-', v[op.b * kStride + l]);
        });
        break;
      case '*':
        each_lane([&](size_t l) {
          dst(l) = arith(ctx, v[op.a * kStride + l], '*', v[op.b * kStride + l]);
        });
        break;
      case '/': {
        const double* b = v + op.b * kStride;
        for (size_t l = 0; l < width(); ++l) {
          if (divides_by_zero(b[l]) && !stop_at(l)) return 0;
        }
        for (size_t l = 0; l < width(); ++l) dst(l) = arith(ctx, v[op.a * kStride + l], '/', b[l]);
        break;
      }
      default:
        assert(op.kind == PlanOp::Kind::kNumber || op.kind == PlanOp::Kind::kLookup);
        if (op.kind == PlanOp::Kind::kNumber) {
          each_lane([&](size_t l) { dst(l) = op.number; });
          break;
        }
        for (size_t l = 0; l < width(); ++l) {
          if (!run_lookup<kStride>(plans, plan, op, v, l) && !stop_at(l)) return 0;
        }
    }
  }
  return width();
}

}  // namespace

bool run_plan(Session& ctx, ExpressionPlans& plans, const Plan& plan, double& result) {
  uint32_t sole;
  if (const uint32_t * entries; sole_lookup(plans, plan, sole, entries)) {
    // The program's own steps: each index loaded as a value, made a
    // subscript, and the name looked up.
    PlanName& name = plans.names[sole];
    const IndexVar* stack = plan.stack->data();
    int values[kMaxGridDims];
    for (uint32_t k = 0; k < name.subscript_count; ++k)
      values[k] = to_index_int(static_cast<double>(stack[entries[k]].value));
    return look_up(plans, plan, name, values, result);
  }
  double* v = plans.values.data();
  if (run_program<1>(ctx, plans, plan, v, 1, 0, 0) == 0) return false;
  result = v[plan.result];
  return true;
}

size_t run_plan_lanes(Session& ctx, ExpressionPlans& plans, const Plan& plan, uint32_t entry,
                      int first, size_t lanes, double* results) {
  assert(lanes > 0 && lanes <= kPlanLanes);
  size_t room = size_t{plan.value_count} * kPlanLanes;
  if (plans.lane_values.size() < room) plans.lane_values.resize(room);
  double* v = plans.lane_values.data();
  size_t ran = run_program<kPlanLanes>(ctx, plans, plan, v, lanes, entry, first);
  const double* result = v + size_t{plan.result} * kPlanLanes;
  for (size_t l = 0; l < ran; ++l) results[l] = result[l];
  return ran;
}

void clear_plans(ExpressionPlans& plans) {
  plans.places.clear();
  plans.plans.clear();
  plans.steps.clear();
  plans.checks.clear();
  plans.ops.clear();
  plans.names.clear();
  plans.subscripts.clear();
  plans.arguments.clear();
  plans.entries.clear();
}

const Plan* find_plan(const Session& ctx, ExpressionPlans& plans, const char* text,
                      const SymbolTable& constants, IndexList indexes) {
  if (ctx.plain) return nullptr;
  int32_t known = plans.places.get(ctx.line_buffer, text);
  if (known <= 0) return nullptr;
  Plan& plan = plans.plans[static_cast<size_t>(known - 1)];
  if (plan.constants != &constants || plan.stack != indexes.stack ||
      plan.stack_count != indexes.count) {
    return nullptr;
  }
  const IndexCheck* checks = plans.checks.data() + plan.first_check;
  // A place of the statement always lies in the same constructs, so the
  // indexes on the list below it are the ones the plan was learnt with.
  assert(indexes_still_named(*plan.stack, checks, plan.check_count));
  // A constant with a value appended since, under the name of one of the
  // plan's indexes, would now be read in the index's place.
  if (plan.settled) return &plan;
  if (TablePlace end = table_end(constants); !(end == plan.constants_seen)) {
    // While a grid grows (as the one a formula declares), only a name that
    // ends in a digit could be new.
    if (end.plain != plan.constants_seen.plain || plan.checks_grid_names) {
      for (uint32_t i = 0; i < plan.check_count; ++i) {
        if (valued_since(constants, plan.constants_seen, checks[i].name)) return nullptr;
      }
    }
    plan.constants_seen = end;
  }
  // A sealed table takes no more entries: what was checked stays so.
  plan.settled = constants.sealed;
  return &plan;
}

void add_check(PlanRecord& record, const IndexCheck& check) {
  for (const IndexCheck& known : record.checks) {
    if (known.entry == check.entry && known.name == check.name) return;
  }
  record.checks.push_back(check);
}

bool may_learn_plan(const Session& ctx, const ExpressionPlans& plans, const char* text) {
  return !ctx.plain && !plans.once && PlaceMap::contains(ctx.line_buffer, text) &&
         plans.places.get(ctx.line_buffer, text) == 0;
}

uint32_t add_part_plan(ExpressionPlans& plans, PlanRecord& part, PlanRecord& outer,
                       IndexList indexes, const SymbolTable& constants) {
  for (const IndexCheck& check : part.checks) add_check(outer, check);
  // The part's own plan is reached only through the step of its outer
  // expression: it needs no place and no checks of its own.
  return keep_plan(plans, part, nullptr, constants, indexes);
}

uint32_t add_name_plan(ExpressionPlans& plans, std::string_view base,
                       const std::vector<uint32_t>& subscripts, const SymbolTable& constants) {
  assert(!subscripts.empty() && subscripts.size() <= kMaxGridDims);
  // Once the tables are sealed, a grid that alone holds the names stays so.
  int grid = constants.sealed ? sole_grid(constants, base, subscripts.size()) : -1;
  plans.names.push_back(PlanName{base, static_cast<uint32_t>(plans.subscripts.size()),
                                 static_cast<uint32_t>(subscripts.size()), grid, LookupHint{}});
  plans.subscripts.insert(plans.subscripts.end(), subscripts.begin(), subscripts.end());
  return static_cast<uint32_t>(plans.names.size() - 1);
}

void learn_plan(const Session& ctx, ExpressionPlans& plans, char* text, char* end,
                const SymbolTable& constants, IndexList indexes, PlanRecord& record) {
  assert(may_learn_plan(ctx, plans, text));
  // What keeps an expression from a plan (a subscripted operand) stays for
  // the statement; an expression that is planned is found again by its place.
  if (!record.plannable) {
    plans.places.set(ctx.line_buffer, text, -1);
    return;
  }
  uint32_t plan = keep_plan(plans, record, end, constants, indexes);
  write_program(plans, plans.plans[plan]);
  plans.places.set(ctx.line_buffer, text, static_cast<int32_t>(plan) + 1);
}

}  // namespace tarnflux
