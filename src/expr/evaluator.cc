#include "expr/evaluator.h"

#include <cassert>

#include "base/diagnostics.h"
#include "base/numbers.h"
#include "expr/expr_state.h"
#include "expr/expression_plans.h"
#include "expr/scan.h"
#include "tables/flat_name.h"

namespace tarnflux {

namespace {

// The value of the flat name `name`, with its kind; the cursor stands just
// past it. False after a message.
bool name_value(Session& ctx, const char* cursor, const SymbolTable& constants, IndexList indexes,
                std::string_view name, NameValue& found) {
  found = find_name_value(constants, indexes, name);
  if (found.kind != NameValue::Kind::kNone) return true;
  if (ctx.observer != nullptr) ctx.observer->name_without_value(cursor, name);
  // The terminator may be a temporary cut: inside parentheses the text ends
  // at the closing bracket.
  report(ctx,
         *cursor == '\0' ? "unexpected end of expression near %.*s\n"
                         : "cannot evaluate symbol %.*s\n",
         static_cast<int>(name.size()), name.data());
  return false;
}

bool eval_text(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result, PlanRecord* record);

// Tells the observer of a number run from `run` to `end` that was read only
// in part: a second point ends it, and an exponent is no part of it.
void note_number(Observer& observer, const char* run, const char* end) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool exponent = (*end == 'e' || *end == 'E') &&
                  (digit(end[1]) || ((end[1] == '+' || end[1] == '-') && digit(end[2])));
  if (exponent || !is_plain_number(std::string_view(run, static_cast<size_t>(end - run))))
    observer.number_cut(run, end);
}

// Reads the name at the cursor into `flat` and evaluates its subscripts
// (see read_symbol_name). With a record, each subscript is read as a part
// of the record's expression, and its part plan joins `parts`.
bool read_name(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               std::string& flat, std::vector<SubscriptSpan>* spans, PlanRecord* record,
               std::vector<uint32_t>* parts) {
  char* start = cursor;
  flat.assign(take_token(cursor, kNameDelimiters));
  if (*cursor != '[') return true;
  ++cursor;
  for (;;) {
    skip_blanks(cursor);
    if (*cursor == '\0') {
      report(ctx, "near %s: expected an index or ']' \n", start);
      return false;
    }
    if (*cursor == ']') {
      ++cursor;
      return true;
    }
    char* begin = cursor;
    double value;
    if (record != nullptr && record->plannable) {
      PlanRecord part;
      if (!eval_text(ctx, cursor, constants, indexes, value, &part)) return false;
      if (!part.plannable || parts->size() == kMaxGridDims) {
        record->plannable = false;
      } else {
        parts->push_back(add_part_plan(ctx.plans, part, *record, indexes, constants));
      }
    } else if (!eval_expr(ctx, cursor, constants, indexes, value)) {
      return false;
    }
    if (cursor == begin) {
      // An empty name that has a value (`const: = 5`) evaluates without
      // moving on, so `x[<]` would append suffixes without end.
      report(ctx, "near %s: expected an index or ']' \n", start);
      return false;
    }
    int subscript = to_index_int(value);
    if (ctx.observer != nullptr && value != subscript)
      ctx.observer->made_integer(begin, value, subscript, IntegerUse::kSubscript);
    add_index_suffix(flat, subscript);
    if (spans != nullptr) spans->push_back(SubscriptSpan{begin, cursor});
    skip_blanks(cursor);
    if (*cursor == ',') ++cursor;
  }
}

// Notes a name without subscripts in the record: a constant's value stays,
// and a bound index is read again at each run (and checked to be the one
// the name finds). The name checked is the statement's own text, which
// stays as it is while the plan lives; the index's name could change under
// it.
void note_name(PlanRecord& record, const NameValue& found, std::string_view name, IndexList indexes,
               PlanStep& step) {
  if (found.kind == NameValue::Kind::kConstant) {
    step.number = found.value;
  } else {
    assert(found.kind == NameValue::Kind::kIndex);
    step.kind = PlanStep::Kind::kIndex;
    step.entry = static_cast<uint32_t>(found.index - indexes.stack->data());
    add_check(record, IndexCheck{step.entry, name});
  }
}

// The value of the (possibly subscripted) name at the cursor, noted in the
// record as `step`: a subscripted name is looked up again at each run, as
// its subscripts may change what it names.
bool eval_name(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& value, PlanRecord* record, PlanStep& step) {
  NameValue found;
  // A name without subscripts is its own flat name: no copy is needed.
  char* end = cursor;
  std::string_view name = take_token(end, kNameDelimiters);
  if (*end != '[') {
    cursor = end;
    if (!name_value(ctx, cursor, constants, indexes, name, found)) return false;
    if (record != nullptr) note_name(*record, found, name, indexes, step);
    value = found.value;
    return true;
  }
  ScratchName scratch(ctx.names);
  std::string& flat = scratch.text();
  std::vector<uint32_t> parts;
  if (!read_name(ctx, cursor, constants, indexes, flat, nullptr, record, &parts) ||
      !name_value(ctx, cursor, constants, indexes, flat, found)) {
    return false;
  }
  if (record != nullptr && record->plannable) {
    if (parts.empty()) {
      note_name(*record, found, name, indexes, step);  // `a[]` is `a`
    } else {
      step.kind = PlanStep::Kind::kName;
      step.part = add_name_plan(ctx.plans, name, parts, constants);
    }
  }
  value = found.value;
  return true;
}

// Reads and evaluates the text; a parenthesised part is evaluated as an
// expression of its own, with the text cut at its closing bracket. With a
// record, every operand is noted as it is read, for the expression's plan.
bool eval_text(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result, PlanRecord* record) {
  result = 0;
  Observer* observer = ctx.observer;
  const char* start = cursor;
  if (observer != nullptr) observer->expression_begin(start);
  auto fold = [&ctx](double a, char op, double b) { return arith(ctx, a, op, b); };
  FoldSlots<double, decltype(fold)> slots(fold);
  for (;;) {
    skip_blanks(cursor);
    char c = *cursor;
    PlanStep step{PlanStep::Kind::kNumber, 0, 0.0, 0, 0};
    if (c == '(') {
      char* close = match_bracket(ctx, cursor);
      if (close == nullptr) return false;
      PlanRecord part;
      {
        TemporaryCut cut(close);
        ++cursor;
        if (!eval_text(ctx, cursor, constants, indexes, slots.operand(),
                       record != nullptr ? &part : nullptr)) {
          return false;
        }
      }
      cursor = close + 1;  // what the inside left unread is passed over
      if (record != nullptr && !part.plannable) record->plannable = false;
      if (record != nullptr && record->plannable) {
        step.kind = PlanStep::Kind::kPart;
        step.part = add_part_plan(ctx.plans, part, *record, indexes, constants);
      }
    } else if (starts_number(c)) {
      char* end = number_run_end(cursor);
      if (!parse_number_run(std::string_view(cursor, static_cast<size_t>(end - cursor)),
                            slots.operand())) {
        TemporaryCut cut(end);
        report(ctx, "\"%s\" is not a number\n", cursor);
        return false;
      }
      step.number = slots.operand();
      if (observer != nullptr) note_number(*observer, cursor, end);
      cursor = end;
    } else if (!eval_name(ctx, cursor, constants, indexes, slots.operand(), record, step)) {
      return false;
    }
    if (observer != nullptr) observer->expression_operand(slots.operand());
    skip_blanks(cursor);
    c = *cursor;
    bool more = is_arith_operator(c);
    if (record != nullptr) {
      step.op = more ? c : 0;
      record->steps.push_back(step);
    }
    if (!more) break;
    if (observer != nullptr) observer->expression_operator(c);
    slots.push_operator(c);
    ++cursor;
  }
  result = slots.finish();
  if (observer != nullptr) observer->expression_end(start, result);
  return true;
}

// The expression read from its text, and its plan learnt where it may be.
[[gnu::noinline]] bool eval_and_learn(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                                      IndexList indexes, double& result) {
  char* start = cursor;
  if (!may_learn_plan(ctx, ctx.plans, start))
    return eval_text(ctx, cursor, constants, indexes, result, nullptr);
  PlanRecord record;
  if (!eval_text(ctx, cursor, constants, indexes, result, &record)) return false;
  learn_plan(ctx, ctx.plans, start, cursor, constants, indexes, record);
  return true;
}

}  // namespace

bool eval_expr(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result) {
  if (const Plan* plan = find_plan(ctx, ctx.plans, cursor, constants, indexes)) {
    if (run_plan(ctx, ctx.plans, *plan, result)) {
      cursor = plan->end;
      return true;
    }
    return eval_text(ctx, cursor, constants, indexes, result, nullptr);
  }
  return eval_and_learn(ctx, cursor, constants, indexes, result);
}

bool read_symbol_name(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                      IndexList indexes, std::string& flat, std::vector<SubscriptSpan>* spans) {
  return read_name(ctx, cursor, constants, indexes, flat, spans, nullptr, nullptr);
}

}  // namespace tarnflux
