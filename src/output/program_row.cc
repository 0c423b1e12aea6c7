#include "output/program_row.h"

#include <algorithm>
#include <cassert>

#include "expr/expression_plans.h"
#include "output/row_template.h"
#include "symbols/index_groups.h"

namespace tarnflux {

namespace {

// The entry that the lookup of `step` names in a row where the fastest
// index's value is `v`.
[[gnu::always_inline]] inline Found find_in_row(const SymbolTable& table, const ProgramStep& step,
                                                const RowLookup& row, const int* values, int v) {
  return row.spanned ? find_in_span(table, step.grid, row.span, v)
                     : find_in_grid(table, step.grid, values + step.first_value);
}

// Looks up the names of a program's steps that need their entry before
// anything is written, and runs the plans of its parenthesised values: the
// values go to `found`. False when a name has no entry or no value, or a
// plan gives up, and the combination is handed back.
[[gnu::always_inline]] inline bool look_up_steps(OutputState& ctx, const BodyProgram& program,
                                                 const int* values, int v, double* found) {
  const BodyPrograms& programs = ctx.programs;
  const uint32_t* lookups = programs.lookups.data() + program.first_lookup;
  const RowLookup* rows = programs.row_lookups.data();
  for (uint32_t l = 0; l < program.lookups; ++l) {
    const ProgramStep& step = programs.steps[lookups[l]];
    if (step.kind == ProgramStep::Kind::kConstant) {
      Found entry = find_in_row(ctx.constants, step, rows[l], values, v);
      if (!entry || !entry.has_value) return false;
      *found++ = entry.value;
    } else if (step.kind == ProgramStep::Kind::kCheckedVariable) {
      if (!find_in_row(ctx.variables, step, rows[l], values, v)) return false;
    } else if (!run_plan(ctx, ctx.plans, ctx.plans.plans[step.place], *found++)) {
      return false;
    }
  }
  return true;
}

bool is_variable(const ProgramStep& step) {
  return step.kind == ProgramStep::Kind::kVariable ||
         step.kind == ProgramStep::Kind::kCheckedVariable;
}

// One combination of a body by its program, its lookups done, each name
// written from its prefix in the row; `kTraced` while the row's template
// is made, which is told where the fastest index's suffixes go.
template <bool kTraced = false>
[[gnu::always_inline]] inline bool run_steps(OutputState& ctx, const BodyProgram& program,
                                             const int* values, const double* found) {
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  const RowName* names = programs.names.data();
  const char* ops = programs.ops.data();
  TermWriter& w = ctx.writer;
  for (uint32_t s = 0; s < program.step_count; ++s) {
    const ProgramStep& step = steps[s];
    for (uint32_t o = 0; o < step.op_count; ++o) {
      if (!put_operator(w, ops[step.first_op + o])) return false;
    }
    // Variables, the items of nearly every term, first.
    if (is_variable(step)) {
      const RowName name = names[s];
      if (!write_name(w, std::string_view(programs.prefixes.data() + name.at, name.size),
                      values + step.first_value + name.made, step.count - name.made)) {
        return false;
      }
      if constexpr (kTraced) {
        if (name.made < step.count)
          trace_suffix(w, values[step.first_value + name.made], name.tail_size, name.single);
      }
      continue;
    }
    switch (step.kind) {
      case ProgramStep::Kind::kConstant:
      case ProgramStep::Kind::kValue: put_number(w, *found++); break;
      case ProgramStep::Kind::kNumber: put_literal(w, step.base, step.number); break;
      case ProgramStep::Kind::kFixed: put_number(w, step.number); break;
      case ProgramStep::Kind::kIndex: put_number(w, ctx.expander.current[step.place].value); break;
      case ProgramStep::Kind::kText:
        if (!write_text(w, step.base)) return false;
        break;
      default: assert(false);
    }
  }
  return true;
}

bool is_computed_number(const ProgramStep& step) {
  return step.kind == ProgramStep::Kind::kConstant || step.kind == ProgramStep::Kind::kValue ||
         step.kind == ProgramStep::Kind::kFixed || step.kind == ProgramStep::Kind::kIndex;
}

// The shape of a program's row; a variable's subscript that the row
// changes, where it is the last, is then the fastest index's value itself,
// between the name's prefix and its tail.
RowShape row_shape(const BodyPrograms& programs, const BodyProgram& program) {
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  const ProgramStep& last = steps[program.step_count - 1];
  if (!is_variable(last) || !programs.names[program.step_count - 1].single) return RowShape::kSteps;
  if (program.step_count == 1 && last.op_count == 0) return RowShape::kOneName;
  if (program.step_count == 2 && is_computed_number(steps[0]) && steps[0].op_count == 0 &&
      (last.op_count == 0 || (last.op_count == 1 && programs.ops[last.first_op] == '*'))) {
    return RowShape::kNumberName;
  }
  return RowShape::kSteps;
}

// Sets the subscript values of a program that the row does not change, and
// makes each name's prefix up to its first subscript that it does. Returns
// the row's shape.
RowShape start_program_row(OutputState& ctx, const BodyProgram& program) {
  BodyPrograms& programs = ctx.programs;
  const IndexStack& current = ctx.expander.current;
  const auto fastest = static_cast<uint32_t>(current.size() - 1);
  int* values = programs.values.data();
  // What the row does to each value, by its place among the program's.
  programs.changes.assign(program.value_count, kKept);
  auto change = [&](uint32_t at) -> uint8_t& { return programs.changes[at - program.first_value]; };
  for (uint32_t x = 0; x < program.index_count; ++x) {
    const ProgramIndex index = programs.indexes[program.first_index + x];
    values[index.value] = to_index_int(current[index.entry].value);
    if (index.entry == fastest) change(index.value) = kSet;
  }
  // True when the row changes subscript `p` of `step`.
  auto varies = [&](const ProgramStep& step, uint32_t p) {
    return change(step.first_value + p) != kKept;
  };
  programs.found.resize(program.lookups);
  programs.prefixes.clear();
  programs.names.assign(program.step_count, RowName{});
  for (uint32_t s = 0; s < program.step_count; ++s) {
    const ProgramStep& step = programs.steps[program.first_step + s];
    if (!is_variable(step)) continue;
    uint32_t made = 0;
    while (made < step.count && !varies(step, made)) ++made;
    RowName& name = programs.names[s];
    name.at = static_cast<uint32_t>(programs.prefixes.size());
    name.made = made;
    programs.prefixes.resize(name.at + step.base.size() + made * kSuffixSize);
    name.size = static_cast<uint32_t>(put_flat_name(programs.prefixes.data() + name.at, step.base,
                                                    values + step.first_value, made, ctx.suffixes));
    programs.prefixes.resize(name.at + name.size);
    uint32_t after = made + 1;
    while (after < step.count && !varies(step, after)) ++after;
    name.single = made < step.count && after == step.count;
    if (!name.single) continue;
    name.tail_at = static_cast<uint32_t>(programs.prefixes.size());
    programs.prefixes.resize(name.tail_at + (step.count - made - 1) * kSuffixSize);
    name.tail_size = static_cast<uint32_t>(put_flat_name(programs.prefixes.data() + name.tail_at,
                                                         {}, values + step.first_value + made + 1,
                                                         step.count - made - 1, ctx.suffixes));
    programs.prefixes.resize(name.tail_at + name.tail_size);
  }
  // A lookup whose last subscript alone the row changes takes its grid's
  // span once; a constant's value then needs no subscript values of its own.
  programs.row_lookups.assign(program.lookups + 1, RowLookup{});
  auto span_lookup = [&](const ProgramStep& step, const SymbolTable& table, RowLookup& row) {
    uint32_t p = 0;
    while (p < step.count && !varies(step, p)) ++p;
    if (p == step.count) return;
    for (uint32_t after = p + 1; after < step.count; ++after) {
      if (varies(step, after)) return;
    }
    row.spanned = grid_span_along(table, table.grids[static_cast<size_t>(step.grid)],
                                  values + step.first_value, p, row.span);
    if (row.spanned && step.kind == ProgramStep::Kind::kConstant)
      change(step.first_value + p) = kUnneeded;
  };
  for (uint32_t l = 0; l < program.lookups; ++l) {
    const ProgramStep& step = programs.steps[programs.lookups[program.first_lookup + l]];
    if (step.kind == ProgramStep::Kind::kConstant)
      span_lookup(step, ctx.constants, programs.row_lookups[l]);
    else if (step.kind == ProgramStep::Kind::kCheckedVariable)
      span_lookup(step, ctx.variables, programs.row_lookups[l]);
  }
  if (program.condition > 0)
    span_lookup(programs.steps[program.condition - 1], ctx.constants,
                programs.row_lookups[program.lookups]);
  const RowShape shape = row_shape(programs, program);
  if (shape == RowShape::kOneName) {
    // A variable that is checked by all its subscripts needs them all.
    const uint32_t s = program.step_count - 1;
    const ProgramStep& name = programs.steps[program.first_step + s];
    const RowLookup* checked =
        program.lookups > 0 ? &programs.row_lookups[program.lookups - 1] : nullptr;
    if (name.kind == ProgramStep::Kind::kVariable || (checked != nullptr && checked->spanned))
      change(name.first_value + programs.names[s].made) = kUnneeded;
  }
  programs.varying.clear();
  for (uint32_t at = program.first_value; at < program.first_value + program.value_count; ++at) {
    if (change(at) == kSet) programs.varying.push_back(at);
  }
  return shape;
}

// The value of a program's computed number: found by the lookups, fixed,
// or a bound index's.
inline double number_of(const OutputState& ctx, const ProgramStep& step, const double* found) {
  return computed_value(step.kind, step.number, step.place, ctx.expander.current.data(), found);
}

// The bytes of a combination by the program's steps, after the operators
// waiting before it.
template <RowShape kShape, bool kTraced = false>
[[gnu::always_inline]] inline bool write_steps_of(OutputState& ctx, ProgramRow& row,
                                                  const BodyProgram& program, int value,
                                                  const int* values, const double* found) {
  TermWriter& w = ctx.writer;
  if (!release_queued(ctx) || (row.carried && !give_operators(w, row.carry))) return false;
  if constexpr (kShape == RowShape::kOneName) {
    if (!write_name(w, row.prefix, &value, 1, row.tail)) return false;
  } else if (!run_steps<kTraced>(ctx, program, values, found)) {
    return false;
  }
  row.carried = row.waits;
  return row.waits || give_operators(w, row.carry);
}

// The same for a row of any steps that may still make its template: the
// writer traced, where the combination starts with nothing waiting, and
// the template made of what it wrote.
[[gnu::noinline]] bool write_and_make_template(OutputState& ctx, ProgramRow& row,
                                               const BodyProgram& program, int value,
                                               const int* values, const double* found) {
  if (!ctx.expander.queued.empty() || (row.waits && !row.carried) ||
      !start_row_template(ctx.row_template, ctx.writer)) {
    return write_steps_of<RowShape::kSteps>(ctx, row, program, value, values, found);
  }
  const bool ok = write_steps_of<RowShape::kSteps, true>(ctx, row, program, value, values, found);
  --row.template_tries;
  const TemplateMade made = make_row_template(ctx.row_template, ctx.writer, ctx.programs, program);
  row.run_made = made == TemplateMade::kMade && ok;
  if (made != TemplateMade::kNotNow) row.template_tries = 0;
  if (made == TemplateMade::kNever) ctx.programs.programs[row.number].no_template = true;
  return ok;
}

// A combination by the program's steps; after it the writer may stand as
// the row's run or template needs.
template <RowShape kShape>
[[gnu::always_inline]] inline bool write_by_steps(OutputState& ctx, ProgramRow& row,
                                                  const BodyProgram& program, int value,
                                                  const int* values, const double* found,
                                                  bool& written) {
  TermWriter& w = ctx.writer;
  bool ok;
  if constexpr (kShape == RowShape::kSteps) {
    ok = row.template_tries > 0 ? write_and_make_template(ctx, row, program, value, values, found)
                                : write_steps_of<kShape>(ctx, row, program, value, values, found);
  } else {
    ok = write_steps_of<kShape>(ctx, row, program, value, values, found);
  }
  if (!ok) return false;
  written = true;
  if constexpr (kShape != RowShape::kSteps) {
    row.in_run =
        row.run_made && ctx.expander.queued.empty() && holds_only(w, row.waits ? 0 : row.carry[0]);
  } else {
    row.in_run = row.run_made && ctx.expander.queued.empty() && stands_at(w, ctx.row_template);
  }
  return true;
}

// The same, out of the row's loop, which then keeps a run at hand.
template <RowShape kShape>
[[gnu::noinline]] bool write_by_steps_apart(OutputState& ctx, ProgramRow& row,
                                            const BodyProgram& program, int value,
                                            const int* values, const double* found, bool& written) {
  return write_by_steps<kShape>(ctx, row, program, value, values, found, written);
}

// Where a run's number comes from: its grid's span, a plan in lanes, or
// its step (a constant without subscripts, a bound index); kNone where the
// row's terms cannot go as a run of their own loop.
enum class NumberFrom { kNone, kSpan, kLanes, kStep };

// Where a row's terms may go as a run in a loop of their own: where every
// lookup goes by its grid's span (the number, the condition, a variable
// that is checked) and a number by plan runs in the list of indexes the
// row steps; not under a guard by plan.
NumberFrom runs_by_spans(const OutputState& ctx, const BodyProgram& program, RowShape shape) {
  if (shape == RowShape::kSteps || (program.guard > 0 && program.condition == 0))
    return NumberFrom::kNone;
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep& first = programs.steps[program.first_step];
  const ProgramStep& name = programs.steps[program.first_step + program.step_count - 1];
  const RowLookup* rows = programs.row_lookups.data();
  NumberFrom from = NumberFrom::kStep;
  if (shape == RowShape::kNumberName && first.kind == ProgramStep::Kind::kConstant) {
    if (!rows[0].spanned) return NumberFrom::kNone;
    from = NumberFrom::kSpan;
  } else if (shape == RowShape::kNumberName && first.kind == ProgramStep::Kind::kValue) {
    if (ctx.plans.plans[first.place].stack != &ctx.expander.current) return NumberFrom::kNone;
    from = NumberFrom::kLanes;
  }
  const uint32_t number_lookups = from == NumberFrom::kStep ? 0 : 1;
  const bool checked = name.kind == ProgramStep::Kind::kCheckedVariable;
  if (program.guard > 0 && !rows[program.lookups].spanned) return NumberFrom::kNone;
  if (program.lookups != number_lookups + (checked ? 1 : 0)) return NumberFrom::kNone;
  if (checked && !rows[number_lookups].spanned) return NumberFrom::kNone;
  return from;
}

// The row's terms from the current combination on as a run, in a loop of
// its own that keeps the run at hand, its number from `kFrom`; true at the
// row's end, false at a combination that cannot go as a run, which is then
// still to be done. Every lookup goes by its span (see runs_by_spans):
// looking up again says nothing, and a plan that gives up says nothing
// either.
template <bool kGuarded, RowShape kShape, NumberFrom kFrom>
[[gnu::noinline]] bool run_terms(OutputState& ctx, const BodyProgram& program, const TermRun run,
                                 IndexVar& fastest) {
  // From a value of the fastest index that is not negative on, each value
  // is its own subscript (to_index_int moves a negative one), the plan in
  // lanes sees the values the names are written with, and one step is one
  // entry further along a span.
  if (fastest.value < 0) return false;
  const int start = fastest.value;
  // Nothing else makes a suffix while the loop runs.
  const SuffixTable::Text* texts = made_suffixes(ctx.suffixes, fastest.high);
  if (texts == nullptr) return false;  // which the loop then knows
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep& first = programs.steps[program.first_step];
  const ProgramStep& name = programs.steps[program.first_step + program.step_count - 1];
  const RowLookup* rows = programs.row_lookups.data();
  const ProgramStep* condition = kGuarded ? &programs.steps[program.condition - 1] : nullptr;
  const uint32_t number_lookups = kFrom == NumberFrom::kStep ? 0 : 1;
  TermWriter& w = ctx.writer;
  SpanValues numbers{};
  SpanValues holds{};
  int64_t last = fastest.high;
  if constexpr (kFrom == NumberFrom::kSpan) {
    numbers = span_values(ctx.constants, first.grid, rows[0].span, start);
    last = std::min(last, numbers.last);
  }
  if constexpr (kGuarded) {
    holds = span_values(ctx.constants, condition->grid, rows[program.lookups].span, start);
    last = std::min(last, holds.last);
  }
  if (name.kind == ProgramStep::Kind::kCheckedVariable) {
    const SymbolGrid& grid = ctx.variables.grids[static_cast<size_t>(name.grid)];
    last = std::min(last, span_last_within(rows[number_lookups].span, start, grid.count));
  }
  // The numbers by plan of the combinations from `lanes_first` on, as far
  // as `lanes_end`.
  double lane_numbers[kPlanLanes];
  int64_t lanes_first = start;
  int64_t lanes_end = start;
  const Plan* plan = kFrom == NumberFrom::kLanes ? &ctx.plans.plans[first.place] : nullptr;
  const auto entry = static_cast<uint32_t>(ctx.expander.current.size() - 1);
  do {
    const int value = to_index_int(fastest.value);
    if (value > last) return false;
    if constexpr (kGuarded) {
      if (to_index_int(span_value(ctx.constants, holds, value - start)) == 0) continue;
    }
    if constexpr (kShape == RowShape::kOneName) {
      write_run_name(w, run, texts, value);
    } else {
      double number;
      if constexpr (kFrom == NumberFrom::kSpan) {
        number = span_value(ctx.constants, numbers, value - start);
      } else if constexpr (kFrom == NumberFrom::kLanes) {
        if (value >= lanes_end) {
          // A combination that the plan gives up on leaves the run; the row
          // hands it back, and the general way says why.
          auto lanes = static_cast<size_t>(std::min<int64_t>(last - value + 1, kPlanLanes));
          lanes_first = value;
          lanes_end = value + static_cast<int64_t>(run_plan_lanes(ctx, ctx.plans, *plan, entry,
                                                                  value, lanes, lane_numbers));
          if (value >= lanes_end) return false;
        }
        number = lane_numbers[value - lanes_first];
      } else {
        assert(first.kind == ProgramStep::Kind::kFixed || first.kind == ProgramStep::Kind::kIndex);
        number = number_of(ctx, first, nullptr);
      }
      if (!write_run_term(w, run, texts, number, value)) return false;
    }
  } while (step_in_row(ctx, fastest));
  return true;
}

// A combination that the program cannot decide (a name without its entry,
// or a plan that gives up) goes back to the expander, which takes it the
// general way and says why: the operators carried so far wait in its queue.
[[gnu::noinline]] RowEnd hand_back(OutputState& ctx, ProgramRow& row) {
  std::vector<char>& queued = ctx.expander.queued;
  if (row.carried) queued.insert(queued.end(), row.carry.begin(), row.carry.end());
  row.carried = false;
  row.in_run = false;
  return RowEnd::kUndecided;
}

// The fastest wheel's row from the current combination on, by its program,
// `kGuarded` when it has a condition.
template <bool kGuarded, RowShape kShape>
RowEnd run_row(OutputState& ctx, ProgramRow& row, bool& written) {
  ExpanderState& state = ctx.expander;
  BodyPrograms& programs = ctx.programs;
  // A combination handed back between two calls may compile more programs,
  // which moves them; within a call they stay. The loop reads a copy, whose
  // address no call is given, so that its fields stay in registers; the
  // writers of the steps are given the program where it stands.
  const BodyProgram program = programs.programs[row.number];
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  // A program holds no group, so nothing moves the list of indexes.
  IndexVar& fastest = state.current.back();
  // Kept aside, so that the loop keeps the run's few values at hand.
  const TermRun run = row.run;
  int* values = programs.values.data();
  const uint32_t* varying = programs.varying.data();
  const size_t varying_count = programs.varying.size();
  double* found = programs.found.data();
  TermWriter& w = ctx.writer;
  // The condition is looked up where it is one constant of a grid, else
  // its plan says, taken by its number: a combination handed back between
  // two calls may learn plans, which moves them.
  const ProgramStep* condition =
      kGuarded && program.condition > 0 ? &programs.steps[program.condition - 1] : nullptr;
  const NumberFrom from = runs_by_spans(ctx, program, kShape);
  // The rest of the row as a run in its loop: true at the row's end.
  auto run_rest = [&] {
    switch (from) {
      case NumberFrom::kSpan:
        return run_terms<kGuarded, kShape, NumberFrom::kSpan>(ctx, program, run, fastest);
      case NumberFrom::kLanes:
        return run_terms<kGuarded, kShape, NumberFrom::kLanes>(ctx, program, run, fastest);
      case NumberFrom::kStep:
        return run_terms<kGuarded, kShape, NumberFrom::kStep>(ctx, program, run, fastest);
      default: return false;
    }
  };
  for (bool more = true; more; more = step_in_row(ctx, fastest)) {
    if constexpr (kShape != RowShape::kSteps) {
      if (row.in_run && run_rest()) break;
    }
    const int value = to_index_int(fastest.value);
    for (size_t v = 0; v < varying_count; ++v) values[varying[v]] = value;
    bool planned = true;
    // Where the condition does not hold, the combination writes nothing
    // and leaves the operators as they stood.
    if constexpr (kGuarded) {
      double holds;
      if (condition != nullptr) {
        Found entry = find_in_row(ctx.constants, *condition, programs.row_lookups[program.lookups],
                                  values, value);
        planned = entry && entry.has_value;
        holds = entry.value;
      } else {
        planned = run_plan(ctx, ctx.plans, ctx.plans.plans[program.guard - 1], holds);
      }
      if (planned && to_index_int(holds) == 0) continue;
    }
    if (!planned || (program.lookups > 0 && !look_up_steps(ctx, program, values, value, found))) {
      return hand_back(ctx, row);
    }
    if constexpr (kShape == RowShape::kOneName) {
      if (row.in_run) {
        write_run_name(w, run, nullptr, value);
        continue;
      }
    } else if constexpr (kShape == RowShape::kNumberName) {
      // A number that is not finite goes by the steps, whose writer reports
      // it.
      if (row.in_run && write_run_term(w, run, nullptr, number_of(ctx, steps[0], found), value))
        continue;
    }
    if constexpr (kShape == RowShape::kSteps) {
      if (row.in_run && write_by_template(w, ctx.row_template, found, state.current.data(), value))
        continue;
      if (!write_by_steps<kShape>(ctx, row, programs.programs[row.number], value, values, found,
                                  written))
        return RowEnd::kFailed;
    } else if (!write_by_steps_apart<kShape>(ctx, row, programs.programs[row.number], value, values,
                                             found, written)) {
      return RowEnd::kFailed;
    }
  }
  if (row.carried) state.queued.insert(state.queued.end(), row.carry.begin(), row.carry.end());
  return RowEnd::kEnd;
}

template <bool kGuarded>
RowEnd run_shaped(OutputState& ctx, ProgramRow& row, bool& written) {
  switch (row.shape) {
    case RowShape::kOneName: return run_row<kGuarded, RowShape::kOneName>(ctx, row, written);
    case RowShape::kNumberName: return run_row<kGuarded, RowShape::kNumberName>(ctx, row, written);
    default: return run_row<kGuarded, RowShape::kSteps>(ctx, row, written);
  }
}

}  // namespace

RowEnd begin_program_row(OutputState& ctx, uint32_t number, char separator, ProgramRow& row,
                         bool& written) {
  BodyPrograms& programs = ctx.programs;
  const BodyProgram& program = programs.programs[number];
  row.number = number;
  row.shape = start_program_row(ctx, program);
  const ProgramStep& last = programs.steps[program.first_step + program.step_count - 1];
  const RowName& name = programs.names[program.step_count - 1];
  row.carry.assign(programs.ops.data() + last.first_op + last.op_count, program.trailing_ops);
  row.carry.push_back(separator);
  row.waits = ctx.expander.depth > 0;
  row.prefix = std::string_view(programs.prefixes.data() + name.at, name.size);
  row.tail = std::string_view(programs.prefixes.data() + name.tail_at, name.tail_size);
  // The row has a few combinations after the one that a template or a run
  // of terms is made from (kShortestProgramRow), which pays for it.
  assert(steps_left_in_row(ctx.expander.current.back()) + 1 >= kShortestProgramRow);
  if (row.shape == RowShape::kSteps && !program.no_template) row.template_tries = 2;
  if (row.carry.size() == 1 && row.shape == RowShape::kOneName) {
    row.run_made = start_name_run(row.run, programs.run_texts, row.carry[0], row.prefix, row.tail);
  } else if (row.carry.size() == 1 && row.shape == RowShape::kNumberName) {
    row.run_made = start_number_run(row.run, programs.run_texts, row.carry[0],
                                    last.op_count > 0 ? '*' : 0, row.prefix, row.tail);
  }
  return program.guard > 0 ? run_shaped<true>(ctx, row, written)
                           : run_shaped<false>(ctx, row, written);
}

RowEnd run_program_row(OutputState& ctx, ProgramRow& row, bool& written) {
  return ctx.programs.programs[row.number].guard > 0 ? run_shaped<true>(ctx, row, written)
                                                     : run_shaped<false>(ctx, row, written);
}

}  // namespace tarnflux
