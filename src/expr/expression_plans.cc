#include "expr/expression_plans.h"

#include "driver/context.h"
#include "expr/evaluator.h"
#include "expr/numbers.h"
#include "expr/scan.h"

namespace {

// An index read twice is checked once.
void add_check(std::vector<IndexCheck>& checks, const IndexCheck& check) {
  for (const IndexCheck& known : checks) {
    if (known.entry == check.entry && known.name == check.name) return;
  }
  checks.push_back(check);
}

// Names of indexes are short: a plain loop beats a call to memcmp.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Reads the expression from `p` as the evaluator does, without evaluating:
// the plan's number, or -1 when an operand is none that a plan can hold (a
// subscripted name). The text ends at its terminator, as it did when it was
// evaluated.
int learn(Context& ctx, char* p, const SymbolTable& constants, IndexList indexes, char*& end) {
  ExpressionPlans& plans = ctx.plans;
  std::vector<PlanStep> steps;
  std::vector<IndexCheck> checks;
  for (;;) {
    skip_blanks(p);
    PlanStep step{PlanStep::Kind::kNumber, 0, 0.0, 0, 0};
    if (*p == '(') {
      char* close = find_closing_bracket(p);
      if (close == nullptr) return -1;
      char* inner_end;
      int part;
      {
        TemporaryCut cut(close);
        part = learn(ctx, p + 1, constants, indexes, inner_end);
      }
      if (part < 0) return -1;
      const Plan& inner = plans.plans[static_cast<size_t>(part)];
      for (uint32_t i = 0; i < inner.check_count; ++i) {
        add_check(checks, plans.checks[inner.first_check + i]);
      }
      step.kind = PlanStep::Kind::kPart;
      step.part = static_cast<uint32_t>(part);
      p = close + 1;
    } else if (starts_number(*p)) {
      char* run = p;
      p = number_run_end(p);
      if (!parse_number_run(std::string_view(run, static_cast<size_t>(p - run)), step.number)) {
        return -1;
      }
    } else {
      std::string_view name = take_token(p, kNameDelimiters);
      if (*p == '[') return -1;
      if (Found constant = find_symbol(constants, name); constant && constant.has_value) {
        step.number = constant.value;
      } else if (const IndexVar* index = find_index(indexes, name);
                 index != nullptr && index->bound) {
        step.kind = PlanStep::Kind::kIndex;
        step.entry = static_cast<uint32_t>(index - indexes.stack->data());
        add_check(checks, IndexCheck{step.entry, name});
      } else {
        return -1;
      }
    }
    skip_blanks(p);
    if (is_arith_operator(*p)) {
      step.op = *p++;
      steps.push_back(step);
      continue;
    }
    steps.push_back(step);
    break;
  }
  end = p;
  Plan plan{static_cast<uint32_t>(plans.steps.size()),
            static_cast<uint32_t>(steps.size()),
            static_cast<uint32_t>(plans.checks.size()),
            static_cast<uint32_t>(checks.size()),
            p,
            &constants,
            indexes.stack,
            indexes.count,
            table_end(constants),
            false,
            0,
            0,
            0,
            0};
  for (const IndexCheck& check : checks) {
    char last = check.name.empty() ? 0 : check.name.back();
    if (last >= '0' && last <= '9') plan.reads_digit_names = true;
  }
  plans.steps.insert(plans.steps.end(), steps.begin(), steps.end());
  plans.checks.insert(plans.checks.end(), checks.begin(), checks.end());
  plans.plans.push_back(plan);
  return static_cast<int>(plans.plans.size() - 1);
}

// Writes the program of a plan by going through its steps as the
// evaluator's slots would, emitting each fold where the slots make it.
class ProgramWriter {
 public:
  explicit ProgramWriter(ExpressionPlans& plans) : plans_(plans) {}

  uint32_t expression(const Plan& plan) {
    uint32_t s[3] = {0, 0, 0};
    char o[2] = {0, 0};
    int n = 0;
    for (uint32_t i = 0; i < plan.step_count; ++i) {
      const PlanStep step = plans_.steps[plan.first_step + i];
      switch (step.kind) {
        case PlanStep::Kind::kNumber: s[n] = load(step.number); break;
        case PlanStep::Kind::kIndex: s[n] = step.entry | PlanOp::kIndexOperand; break;
        case PlanStep::Kind::kPart: s[n] = expression(plans_.plans[step.part]); break;
      }
      if (step.op == 0) break;
      if (n == 2) {
        reduce(s, o);
        n = 1;
      }
      ++n;
      o[n - 1] = step.op;
    }
    if (n == 2) reduce(s, o);
    return n == 0 ? s[0] : fold(s[0], o[0], s[1]);
  }

  uint32_t values() const { return next_; }

 private:
  void reduce(uint32_t* s, char* o) {
    if (o[1] == '*' || o[1] == '/') {
      s[1] = fold(s[1], o[1], s[2]);
    } else {
      s[0] = fold(s[0], o[0], s[1]);
      o[0] = o[1];
      s[1] = s[2];
    }
  }
  uint32_t load(double number) {
    plans_.ops.push_back(PlanOp{PlanOp::Kind::kNumber, 0, next_, 0, 0, number});
    return next_++;
  }
  uint32_t fold(uint32_t a, char op, uint32_t b) {
    plans_.ops.push_back(PlanOp{PlanOp::Kind::kArith, op, next_, a, b, 0});
    return next_++;
  }

  ExpressionPlans& plans_;
  uint32_t next_ = 0;
};

void write_program(ExpressionPlans& plans, Plan& plan) {
  plan.first_op = static_cast<uint32_t>(plans.ops.size());
  ProgramWriter writer(plans);
  plan.result = writer.expression(plan);
  plan.op_count = static_cast<uint32_t>(plans.ops.size()) - plan.first_op;
  plan.value_count = writer.values();
  if (plans.values.size() < plan.value_count) plans.values.resize(plan.value_count);
}

}  // namespace

double run_plan(Context& ctx, const Plan& plan) {
  ExpressionPlans& plans = ctx.plans;
  double* v = plans.values.data();
  const IndexVar* stack = plan.stack->data();
  auto operand = [v, stack](uint32_t x) -> double {
    return x & PlanOp::kIndexOperand ? stack[x & ~PlanOp::kIndexOperand].value : v[x];
  };
  const PlanOp* ops = plans.ops.data() + plan.first_op;
  for (uint32_t i = 0; i < plan.op_count; ++i) {
    const PlanOp& op = ops[i];
    if (op.kind == PlanOp::Kind::kNumber) {
      v[op.dst] = op.number;
    } else {
      v[op.dst] = arith(ctx, operand(op.a), op.op, operand(op.b));
    }
  }
  return operand(plan.result);
}

void clear_plans(ExpressionPlans& plans) {
  plans.places.clear();
  plans.plans.clear();
  plans.steps.clear();
  plans.checks.clear();
  plans.ops.clear();
}

const Plan* find_plan(Context& ctx, const char* text, const SymbolTable& constants,
                      IndexList indexes) {
  ExpressionPlans& plans = ctx.plans;
  if (ctx.plain) return nullptr;
  int32_t known = plans.places.get(ctx.line_buffer, text);
  if (known <= 0) return nullptr;
  Plan& plan = plans.plans[static_cast<size_t>(known - 1)];
  if (plan.constants != &constants || plan.stack != indexes.stack ||
      plan.stack_count != indexes.count) {
    return nullptr;
  }
  const IndexCheck* checks = plans.checks.data() + plan.first_check;
  for (uint32_t i = 0; i < plan.check_count; ++i) {
    if (!same_name((*plan.stack)[checks[i].entry].name, checks[i].name)) return nullptr;
  }
  // A constant with a value appended since, under the name of one of the
  // plan's indexes, would now be read in the index's place.
  if (TablePlace end = table_end(constants); !(end == plan.constants_seen)) {
    // When only the last grid has grown (a grid of constants whose values
    // read this expression), only a name ending in a digit can be new.
    bool grid_grew =
        end.plain == plan.constants_seen.plain && end.grids == plan.constants_seen.grids;
    for (uint32_t i = 0; i < plan.check_count && (!grid_grew || plan.reads_digit_names); ++i) {
      if (valued_since(constants, plan.constants_seen, checks[i].name)) return nullptr;
    }
    plan.constants_seen = end;
  }
  return &plan;
}

void learn_plan(Context& ctx, char* text, char* end, const SymbolTable& constants,
                IndexList indexes) {
  ExpressionPlans& plans = ctx.plans;
  if (ctx.plain || !PlaceMap::contains(ctx.line_buffer, text)) return;
  if (plans.places.get(ctx.line_buffer, text) < 0) return;  // it cannot be planned
  char* learnt_end;
  int plan = learn(ctx, text, constants, indexes, learnt_end);
  // What keeps an expression from a plan (a subscripted operand) stays for
  // the statement; an expression that is planned is found again by its place.
  bool planned = plan >= 0 && learnt_end == end;
  if (planned) write_program(plans, plans.plans[static_cast<size_t>(plan)]);
  plans.places.set(ctx.line_buffer, text, planned ? plan + 1 : -1);
}
