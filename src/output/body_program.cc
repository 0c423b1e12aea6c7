#include "output/body_program.h"

namespace tarnflux {

namespace {

// How an item's name is written in every combination, decided from what its
// site learnt; false when the name must be read the whole way each time.
bool step_kind(const NameSite& site, const NameCache& cache, bool checked,
               ProgramStep::Kind& kind) {
  if (!site.direct) {
    kind = ProgramStep::Kind::kNumber;
    return site.kind == NameSite::Kind::kNumber;
  }
  for (uint32_t i = 0; i < site.part_count; ++i) {
    if (cache.parts[site.first_part + i].kind == SubscriptPart::Kind::kExpression) return false;
  }
  switch (site.write_as) {
    case NameSite::WriteAs::kVariable: kind = ProgramStep::Kind::kVariable; return true;
    case NameSite::WriteAs::kVariableIfDeclared:
      kind = checked ? ProgramStep::Kind::kCheckedVariable : ProgramStep::Kind::kVariable;
      return !checked || site.variable_grid >= 0;
    case NameSite::WriteAs::kConstant:
      kind = ProgramStep::Kind::kConstant;
      return site.maybe_constant && site.constant_grid >= 0;
    case NameSite::WriteAs::kAny: return false;
  }
  return false;
}

}  // namespace

void clear_body_programs(BodyPrograms& programs) {
  programs.programs.clear();
  programs.steps.clear();
  programs.ops.clear();
  programs.indexes.clear();
  programs.values.clear();
  programs.varying.clear();
  programs.found.clear();
  programs.prefixes.clear();
  programs.names.clear();
}

int32_t compile_body(BodyPrograms& programs, const ExpanderState& state, const NameCache& cache,
                     uint32_t record, bool checked) {
  const BodyRecord* recorded = &state.bodies[record];
  BodyProgram program{};
  // An `If` alone: its condition guards the steps of its body.
  if (const BodyItem& first = state.body_items[recorded->first_item];
      recorded->item_count == 1 && first.kind == BodyItem::Kind::kIf) {
    if (first.plan == 0 || first.record <= 0) return 0;
    program.guard = first.plan;
    recorded = &state.bodies[static_cast<uint32_t>(first.record - 1)];
  }
  program.first_step = static_cast<uint32_t>(programs.steps.size());
  program.first_op = static_cast<uint32_t>(programs.ops.size());
  program.first_index = static_cast<uint32_t>(programs.indexes.size());
  uint32_t first_value = static_cast<uint32_t>(programs.values.size());
  uint32_t ops_before = 0;
  bool compiled = true;
  for (uint32_t i = 0; i < recorded->item_count && compiled; ++i) {
    const BodyItem& item = state.body_items[recorded->first_item + i];
    if (item.kind == BodyItem::Kind::kOperator) {
      programs.ops.push_back(item.op);
      ++ops_before;
      continue;
    }
    ProgramStep::Kind kind;
    if (item.kind != BodyItem::Kind::kName ||
        !step_kind(cache.sites[item.site], cache, checked, kind)) {
      compiled = false;
      break;
    }
    const NameSite& site = cache.sites[item.site];
    uint32_t at = static_cast<uint32_t>(programs.values.size());
    int grid = kind == ProgramStep::Kind::kConstant ? site.constant_grid : site.variable_grid;
    programs.steps.push_back(ProgramStep{kind, site.part_count, grid, at,
                                         static_cast<uint32_t>(programs.ops.size()) - ops_before,
                                         ops_before, site.base, site.number});
    ops_before = 0;
    if (kind == ProgramStep::Kind::kConstant || kind == ProgramStep::Kind::kCheckedVariable)
      ++program.lookups;
    if (kind == ProgramStep::Kind::kNumber) continue;
    for (uint32_t p = 0; p < site.part_count; ++p) {
      const SubscriptPart& part = cache.parts[site.first_part + p];
      if (part.kind == SubscriptPart::Kind::kIndex)
        programs.indexes.push_back(ProgramIndex{at + p, part.entry});
      programs.values.push_back(part.kind == SubscriptPart::Kind::kFixed ? part.value : 0);
    }
  }
  program.step_count = static_cast<uint32_t>(programs.steps.size()) - program.first_step;
  if (!compiled || program.step_count == 0) {
    // Nothing of a program that does not hold is kept.
    programs.steps.resize(program.first_step);
    programs.ops.resize(program.first_op);
    programs.indexes.resize(program.first_index);
    programs.values.resize(first_value);
    return -1;
  }
  program.trailing_ops = ops_before;
  program.index_count = static_cast<uint32_t>(programs.indexes.size()) - program.first_index;
  programs.programs.push_back(program);
  return static_cast<int32_t>(programs.programs.size());
}

}  // namespace tarnflux
