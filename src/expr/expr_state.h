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

}  // namespace tarnflux
