#include "output/body_program.h"

namespace tarnflux {

namespace {

// Items of the longest body compiled: some 200 KB of steps.
constexpr uint32_t kLongestProgram = 4096;

// How a direct site's name is written in every combination, as the site
// decided once; false when it must go the whole way each time.
bool direct_step(const NameSite& site, const NameCache& cache, bool checked, ProgramStep& step) {
  for (uint32_t i = 0; i < site.part_count; ++i) {
    if (cache.parts[site.first_part + i].kind == SubscriptPart::Kind::kExpression) return false;
  }
  switch (site.write_as) {
    case NameSite::WriteAs::kVariable: step.kind = ProgramStep::Kind::kVariable; break;
    case NameSite::WriteAs::kVariableIfDeclared:
      if (checked && site.variable_grid < 0) return false;
      step.kind = checked ? ProgramStep::Kind::kCheckedVariable : ProgramStep::Kind::kVariable;
      break;
    case NameSite::WriteAs::kConstant:
      if (!site.maybe_constant || site.constant_grid < 0) return false;
      step.kind = ProgramStep::Kind::kConstant;
      break;
    case NameSite::WriteAs::kAny: return false;
  }
  step.count = site.part_count;
  step.grid = step.kind == ProgramStep::Kind::kConstant ? site.constant_grid : site.variable_grid;
  return true;
}

// A name without subscripts is the same thing in every combination, as the
// tables are sealed: a constant's value, a bound index, or a variable
// written as it stands. False for what must go the whole way each time.
bool scalar_step(const ModelTables& tables, const IndexStack& current, const NameSite& site,
                 bool checked, ProgramStep& step) {
  Found constant = site.maybe_constant ? find_symbol(tables.constants, site.base) : Found{};
  if (constant) {
    if (!constant.has_value) return false;
    step.kind = ProgramStep::Kind::kFixed;
    step.number = constant.value;
    return true;
  }
  if (site.maybe_index) {
    const IndexVar* index = find_index(whole_list(current), site.base);
    if (index != nullptr && index->bound) {
      step.kind = ProgramStep::Kind::kIndex;
      step.place = static_cast<uint32_t>(index - current.data());
      return true;
    }
  }
  // `int` as a name is followed by a blank; an undeclared one is reported.
  if (site.base == "int" || (checked && !find_symbol(tables.variables, site.base))) return false;
  step.kind = ProgramStep::Kind::kText;
  return true;
}

// The step of a name read at `site`; false when it must be read the whole
// way each time.
bool name_step(const ModelTables& tables, const IndexStack& current, const NameSite& site,
               const NameCache& cache, bool checked, ProgramStep& step) {
  step.base = site.base;
  if (site.direct) return direct_step(site, cache, checked, step);
  if (site.part_count > 0) return false;
  switch (site.kind) {
    case NameSite::Kind::kNumber:
      step.kind = ProgramStep::Kind::kNumber;
      step.number = site.number;
      return true;
    case NameSite::Kind::kText: step.kind = ProgramStep::Kind::kText; return true;
    case NameSite::Kind::kName: return scalar_step(tables, current, site, checked, step);
  }
  return false;
}

}  // namespace

void clear_body_programs(BodyPrograms& programs) {
  programs.programs.clear();
  programs.steps.clear();
  programs.ops.clear();
  programs.indexes.clear();
  programs.lookups.clear();
  programs.values.clear();
  programs.varying.clear();
  programs.changes.clear();
  programs.found.clear();
  programs.prefixes.clear();
  programs.names.clear();
  programs.row_lookups.clear();
  programs.run_texts.clear();
}

int32_t compile_body(BodyPrograms& programs, const ExprState& ctx, const ExpanderState& state,
                     const NameCache& cache, uint32_t record, bool checked) {
  const ModelTables& tables = ctx;
  const BodyRecord* recorded = &state.bodies[record];
  // An `If` alone: its condition guards the steps of its body.
  const BodyItem* guard = recorded->item_count == 1 &&
                                  state.body_items[recorded->first_item].kind == BodyItem::Kind::kIf
                              ? &state.body_items[recorded->first_item]
                              : nullptr;
  if (guard != nullptr) {
    if (guard->plan == 0 || guard->record <= 0) return 0;
    recorded = &state.bodies[static_cast<uint32_t>(guard->record - 1)];
  }
  // A long body keeps to its record: a combination would walk its steps
  // twice, lookups first, and they would no longer stay in the cache.
  if (recorded->item_count > kLongestProgram) return -1;
  BodyProgram program{};
  program.first_op = static_cast<uint32_t>(programs.ops.size());
  program.first_index = static_cast<uint32_t>(programs.indexes.size());
  program.first_lookup = static_cast<uint32_t>(programs.lookups.size());
  uint32_t first_step = static_cast<uint32_t>(programs.steps.size());
  uint32_t first_value = static_cast<uint32_t>(programs.values.size());
  if (guard != nullptr) {
    program.guard = guard->plan;
    // A condition that is one constant of a grid is looked up there, as
    // its plan would; anything else its plan says.
    const Plan& plan = ctx.plans.plans[guard->plan - 1];
    uint32_t name;
    const uint32_t* entries;
    if (sole_lookup(ctx.plans, plan, name, entries) && plan.stack == &state.current &&
        ctx.plans.names[name].grid >= 0) {
      const PlanName& looked_up = ctx.plans.names[name];
      ProgramStep step{};
      step.kind = ProgramStep::Kind::kConstant;
      step.grid = looked_up.grid;
      step.count = looked_up.subscript_count;
      step.first_value = first_value;
      for (uint32_t k = 0; k < step.count; ++k) {
        programs.indexes.push_back(ProgramIndex{first_value + k, entries[k]});
        programs.values.push_back(0);
      }
      programs.steps.push_back(step);
      program.condition = static_cast<uint32_t>(programs.steps.size());
    }
  }
  program.first_step = static_cast<uint32_t>(programs.steps.size());
  uint32_t ops_before = 0;
  bool compiled = true;
  bool later = false;  // an item has not learnt enough yet
  for (uint32_t i = 0; i < recorded->item_count; ++i) {
    const BodyItem& item = state.body_items[recorded->first_item + i];
    if (item.kind == BodyItem::Kind::kOperator) {
      programs.ops.push_back(item.op);
      ++ops_before;
      continue;
    }
    ProgramStep step{};
    step.grid = -1;
    if (item.kind == BodyItem::Kind::kParenthesised) {
      // Its plan is learnt at its first replay, if it holds for good.
      if (item.plan == 0) {
        compiled = false;
        later = true;
        break;
      }
      step.kind = ProgramStep::Kind::kValue;
      step.place = item.plan - 1;
    } else if (item.kind != BodyItem::Kind::kName ||
               !name_step(tables, state.current, cache.sites[item.site], cache, checked, step)) {
      compiled = false;
      break;
    }
    step.first_value = static_cast<uint32_t>(programs.values.size());
    step.first_op = static_cast<uint32_t>(programs.ops.size()) - ops_before;
    step.op_count = ops_before;
    ops_before = 0;
    if (step.kind == ProgramStep::Kind::kConstant ||
        step.kind == ProgramStep::Kind::kCheckedVariable || step.kind == ProgramStep::Kind::kValue)
      programs.lookups.push_back(static_cast<uint32_t>(programs.steps.size()));
    programs.steps.push_back(step);
    if (step.count == 0) continue;
    const NameSite& site = cache.sites[item.site];
    for (uint32_t p = 0; p < site.part_count; ++p) {
      const SubscriptPart& part = cache.parts[site.first_part + p];
      if (part.kind == SubscriptPart::Kind::kIndex)
        programs.indexes.push_back(ProgramIndex{step.first_value + p, part.entry});
      programs.values.push_back(part.kind == SubscriptPart::Kind::kFixed ? part.value : 0);
    }
  }
  program.step_count = static_cast<uint32_t>(programs.steps.size()) - program.first_step;
  if (!compiled || program.step_count == 0) {
    // Nothing of a program that does not hold is kept.
    programs.steps.resize(first_step);
    programs.ops.resize(program.first_op);
    programs.indexes.resize(program.first_index);
    programs.lookups.resize(program.first_lookup);
    programs.values.resize(first_value);
    return later ? 0 : -1;
  }
  program.trailing_ops = ops_before;
  program.index_count = static_cast<uint32_t>(programs.indexes.size()) - program.first_index;
  program.first_value = first_value;
  program.value_count = static_cast<uint32_t>(programs.values.size()) - first_value;
  program.lookups = static_cast<uint32_t>(programs.lookups.size()) - program.first_lookup;
  programs.programs.push_back(program);
  return static_cast<int32_t>(programs.programs.size());
}

}  // namespace tarnflux
