// What the evaluator keeps for a run on top of the model's tables: the plans
// of the statement's expressions and the pool of scratch names.
#pragma once

#include "expr/expression_plans.h"
#include "tables/flat_name.h"
#include "tables/model_tables.h"

namespace tarnflux {

struct ExprState : ModelTables {
  using ModelTables::ModelTables;

  ExpressionPlans plans;
  NamePool names;
};

// Forgets what the evaluator learnt about the text of the statement in hand:
// its plans and its brackets' matches. Whoever takes the next statement into
// the buffer calls it.
inline void forget_expressions(ExprState& ctx) {
  clear_plans(ctx.plans);
  ctx.bracket_matches.clear();
}

}  // namespace tarnflux
