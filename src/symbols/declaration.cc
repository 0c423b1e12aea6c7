#include "symbols/declaration.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/diagnostics.h"
#include "expr/evaluator.h"
#include "expr/expr_state.h"
#include "expr/scan.h"
#include "symbols/index_groups.h"

namespace tarnflux {

namespace {

constexpr CharSet kDeclaredNameDelimiters{"=[;#"};

// name [= expression]
bool plain_declaration(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                       std::string_view name, SymbolTable& target) {
  Symbol entry = symbol_new(name);
  if (*cursor == '=') {
    ++cursor;
    if (!eval_expr(ctx, cursor, constants, IndexList{}, entry.value)) return false;
    entry.has_value = 1;
  }
  return symbol_append(ctx, target, entry);
}

// The value of the entry in hand, from the list of values at the cursor:
// one value per entry, the last one serving every entry after it,
// evaluated again each time with the current index values.
bool next_value(ExprState& ctx, char*& cursor, const char* begin, const SymbolTable& constants,
                const IndexStack& own, double& value) {
  char* start = cursor;
  if (!eval_expr(ctx, cursor, constants, whole_list(own), value)) return false;
  skip_blanks(cursor);
  if (*cursor == '\0') {
    if (ctx.observer != nullptr) ctx.observer->brace_value_repeated(start);
    cursor = start;
  } else if (*cursor == ',') {
    ++cursor;
  } else {
    report(ctx, "expected ',' after %s\n", begin);
    return false;
  }
  return true;
}

// The plan + 1 of the value that serves every later entry of a grid (the
// last of the list, read again for each), where it holds for all of them:
// while only the grid grows, nothing it reads can change but the indexes,
// unless an index could be named like a grid entry. 0 else: each entry
// then goes by the text's place as this one did.
uint32_t formula_plan(ExprState& ctx, char* start, const SymbolTable& constants,
                      const IndexStack& own, const SymbolTable& target) {
  const Plan* plan = find_plan(ctx, ctx.plans, start, constants, whole_list(own));
  if (plan != nullptr && &target == &constants && plan->checks_grid_names) return 0;
  return plan_number(ctx.plans, plan);
}

// The steps within its row that stepping the fastest index one by one
// would still take from where it stands, within the run's budget.
uint64_t steps_left_in_row(const Session& ctx, const IndexVar& last) {
  auto rest = static_cast<uint64_t>(int64_t{last.high} - last.value);
  uint64_t room = ctx.work_left <= 0 ? 0 : static_cast<uint64_t>(ctx.work_left);
  return std::min(rest, room);
}

// The entries of the row the fastest index runs through, from where it
// stands to the last but one, by `plan` in lanes: as stepping one by one
// would make them within the run's budget, up to the first that the plan
// gives up on. The one it stops at is left to the caller. False when an
// entry cannot be added.
bool append_row_by_plan(ExprState& ctx, IndexStack& own, const Plan& plan, SymbolTable& target,
                        uint32_t grid) {
  IndexVar& last = own.back();
  const auto entry = static_cast<uint32_t>(own.size() - 1);
  uint64_t take = steps_left_in_row(ctx, last);
  double values[kPlanLanes];
  while (take > 0) {
    size_t lanes = static_cast<size_t>(std::min<uint64_t>(take, kPlanLanes));
    size_t ran = run_plan_lanes(ctx, ctx.plans, plan, entry, last.value, lanes, values);
    for (size_t l = 0; l < ran; ++l) {
      if (!grid_append(ctx, target, grid, values[l])) return false;
    }
    // The steps within the row that these entries took.
    ctx.work_left -= static_cast<int64_t>(ran);
    last.value += static_cast<int>(ran);
    if (ran < lanes) break;
    take -= ran;
  }
  return true;
}

// One entry per combination, each with its flat name.
bool declare_entries(ExprState& ctx, char*& cursor, const char* begin, const SymbolTable& constants,
                     IndexStack& own, std::string_view name, bool with_values,
                     SymbolTable& target) {
  size_t n = own.size();
  ScratchName scratch(ctx.names);
  std::string& flat = scratch.text();
  Step step;
  do {
    if (!ranges_nonempty(own, n)) continue;
    build_flat_name(flat, name, own, ctx.suffixes);
    Symbol entry = symbol_new(flat);
    if (with_values) {
      if (!next_value(ctx, cursor, begin, constants, own, entry.value)) return false;
      entry.has_value = 1;
    }
    if (!symbol_append(ctx, target, entry, name.size(), static_cast<int>(n))) return false;
  } while ((step = next_indexes(ctx, constants, own, n)) == Step::kCombination);
  return step == Step::kDone;
}

// The shape of a declaration that can be kept as a grid: the indexes,
// once started, keep their ranges through every combination (only the first
// one's may be a text, evaluated once), none is empty, and the number of
// combinations can be counted; or, in a ragged grid, the same holds for all
// but the last, whose range is evaluated again for each combination of the
// others. No ranges when it cannot.
struct GridShape {
  std::vector<GridRange> ranges;  // the fixed ones
  bool ragged = false;
};
GridShape grid_shape(const Session& ctx, const IndexStack& own, size_t n) {
  GridShape shape;
  if (ctx.plain || n == 0 || n > kMaxGridDims) return shape;
  for (size_t d = 0; d < n; ++d) {
    const IndexVar& index = own[own.size() - n + d];
    if (d > 0 && !index.fixed) {
      if (d + 1 < n) return {};
      shape.ragged = true;
      break;
    }
    if (index.high < index.low) return {};
    shape.ranges.push_back(GridRange{index.low, index.high});
  }
  if (grid_combinations(shape.ranges, SIZE_MAX) == 0) return {};
  return shape;
}

// The entries of a ragged grid, as stepping through the combinations one
// by one makes them: the last index starts again at the start of each row,
// its range evaluated anew. Without values the rest of a row is taken at
// once, as many entries as the steps within the run's budget would take.
bool declare_rows(ExprState& ctx, char*& cursor, const char* begin, const SymbolTable& constants,
                  IndexStack& own, uint32_t grid, bool with_values, SymbolTable& target) {
  size_t n = own.size();
  IndexVar& last = own.back();
  Step step;
  do {
    if (last.value == last.low && !grid_add_row(ctx, target, grid, last.low, last.high))
      return false;
    if (last.high < last.low) continue;
    if (with_values) {
      double value;
      if (!next_value(ctx, cursor, begin, constants, own, value) ||
          !grid_append(ctx, target, grid, value)) {
        return false;
      }
    } else {
      uint64_t take = steps_left_in_row(ctx, last);
      if (!grid_fill(ctx, target, grid, target.grids[grid].count + 1 + take)) return false;
      ctx.work_left -= static_cast<int64_t>(take);
      // The next step ends the row, or finds the budget spent. (The value
      // stays within the row's range; the row may hold more than 2^31.)
      last.value = static_cast<int>(int64_t{last.value} + static_cast<int64_t>(take));
    }
  } while ((step = next_indexes(ctx, constants, own, n)) == Step::kCombination);
  return step == Step::kDone;
}

// The entries as one grid: without values all at once, else one by one as
// their values are evaluated (an entry's value may read the entries before).
bool declare_grid(ExprState& ctx, char*& cursor, const char* begin, const SymbolTable& constants,
                  IndexStack& own, std::string_view name, const GridShape& shape, bool keeps_values,
                  bool with_values, SymbolTable& target) {
  uint32_t grid;
  if (!grid_begin(ctx, target, name, shape.ranges, keeps_values, shape.ragged, grid)) return false;
  if (shape.ragged)
    return declare_rows(ctx, cursor, begin, constants, own, grid, with_values, target);
  if (!with_values) {
    // As many entries as stepping through the combinations one by one
    // would make within the run's budget: the first needs no step.
    uint64_t room = ctx.work_left <= 0 ? 1 : static_cast<uint64_t>(ctx.work_left) + 1;
    size_t count = static_cast<size_t>(std::min<uint64_t>(target.grids[grid].combinations, room));
    ctx.work_left -= static_cast<int64_t>(count);
    return grid_fill(ctx, target, grid, count);
  }
  size_t n = own.size();
  uint32_t plan = 0;  // a number, as reading a text may learn plans and move them
  bool by_rows = false;
  Step step;
  do {
    double value;
    char* at = cursor;
    if (by_rows && !append_row_by_plan(ctx, own, ctx.plans.plans[plan - 1], target, grid))
      return false;
    // Where the plan gives up, the text says why.
    if (plan == 0 || !run_plan(ctx, ctx.plans, ctx.plans.plans[plan - 1], value)) {
      if (!next_value(ctx, cursor, begin, constants, own, value)) return false;
      if (plan == 0 && cursor == at) {
        plan = formula_plan(ctx, at, constants, own, target);
        // Entries of one row differ only in the fastest index; a plan that
        // looks no name up cannot read one made in the same row.
        by_rows = plan > 0 && !ctx.plans.plans[plan - 1].looks_up;
      }
    }
    if (!grid_append(ctx, target, grid, value)) return false;
  } while ((step = next_indexes(ctx, constants, own, n)) == Step::kCombination);
  return step == Step::kDone;
}

}  // namespace

bool parse_declaration(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                       IndexList global, SymbolTable& target, Declares declares) {
  if (*cursor == '\0') return true;
  const char* begin = cursor;
  std::string_view name = take_token(cursor, kDeclaredNameDelimiters);
  if (*cursor != '[') return plain_declaration(ctx, cursor, constants, name, target);

  // name[list] [= {values}]
  char* close = match_bracket(ctx, cursor);
  if (close == nullptr) return false;
  IndexStack own;
  size_t n;
  {
    TemporaryCut cut(close);
    ++cursor;
    if (!parse_decl_indexes(ctx, cursor, constants, global, own, n)) return false;
  }
  cursor = close + 1;
  skip_blanks(cursor);

  char* brace = nullptr;
  std::optional<TemporaryCut> brace_cut;
  if (*cursor == '=') {
    ++cursor;
    skip_blanks(cursor);
    if (*cursor != '{') {
      report(ctx, "expected '{' near %s\n", begin);
      return false;
    }
    brace = match_bracket(ctx, cursor);
    if (brace == nullptr) return false;
    brace_cut.emplace(brace);
    ++cursor;
    skip_blanks(cursor);
    if (ctx.observer != nullptr) ctx.observer->brace_list(cursor);
  }

  if (!start_indexes(ctx, constants, own, n)) return false;
  bool keeps_values = brace != nullptr || declares == Declares::kConstants;
  GridShape shape = grid_shape(ctx, own, n);
  bool declared =
      shape.ranges.empty()
          ? declare_entries(ctx, cursor, begin, constants, own, name, brace != nullptr, target)
          : declare_grid(ctx, cursor, begin, constants, own, name, shape, keeps_values,
                         brace != nullptr, target);
  if (!declared) return false;
  if (brace != nullptr) {
    skip_blanks(cursor);
    if (ctx.observer != nullptr && *cursor != '\0') ctx.observer->brace_values_left(cursor);
    brace_cut.reset();
    cursor = brace + 1;
  }
  return true;
}

}  // namespace tarnflux
