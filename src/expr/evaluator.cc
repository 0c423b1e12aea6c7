#include "expr/evaluator.h"

#include <climits>
#include <cmath>

#include "driver/context.h"
#include "expr/expression_plans.h"
#include "expr/numbers.h"
#include "expr/scan.h"
#include "expr/symbol_name.h"
#include "input/diagnostics.h"

namespace {

// The working state of one evaluation: three operand slots, two operator
// slots, and the slot that the next operand goes into. Folding keeps at
// most three operands pending.
struct Slots {
  double s[3] = {0, 0, 0};
  char o[2] = {0, 0};
  int n = 0;

  double& operand() { return s[n]; }

  void push_operator(Context& ctx, char op) {
    if (n == 2) {
      reduce(ctx);
      n = 1;
    }
    ++n;
    o[n - 1] = op;
  }

  double finish(Context& ctx) {
    if (n == 2) reduce(ctx);
    return n == 0 ? s[0] : arith(ctx, s[0], o[0], s[1]);
  }

  // Folds one pair of operands, looking only at the later operator: a '*'
  // or '/' there binds its two operands, a '+' or '-' lets the earlier pair
  // go first. This is what groups a leading `8/2/2` as 8/(2/2).
  void reduce(Context& ctx) {
    if (o[1] == '*' || o[1] == '/') {
      s[1] = arith(ctx, s[1], o[1], s[2]);
    } else {
      s[0] = arith(ctx, s[0], o[0], s[1]);
      o[0] = o[1];
      s[1] = s[2];
    }
  }
};

// Reads and evaluates the text; a parenthesised part is evaluated as an
// expression of its own, with the text cut at its closing bracket.
bool eval_text(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result) {
  result = 0;
  Slots slots;
  for (;;) {
    skip_blanks(cursor);
    char c = *cursor;
    if (c == '(') {
      char* close = match_bracket(ctx, cursor);
      if (close == nullptr) return false;
      {
        TemporaryCut cut(close);
        ++cursor;
        if (!eval_text(ctx, cursor, constants, indexes, slots.operand())) return false;
      }
      cursor = close + 1;  // what the inside left unread is passed over
    } else if (starts_number(c)) {
      char* end = number_run_end(cursor);
      if (!parse_number_run(std::string_view(cursor, static_cast<size_t>(end - cursor)),
                            slots.operand())) {
        TemporaryCut cut(end);
        report(ctx, "\"%s\" is not a number\n", cursor);
        return false;
      }
      cursor = end;
    } else if (!eval_symbol(ctx, cursor, constants, indexes, slots.operand())) {
      return false;
    }
    skip_blanks(cursor);
    c = *cursor;
    if (!is_arith_operator(c)) break;
    slots.push_operator(ctx, c);
    ++cursor;
  }
  result = slots.finish(ctx);
  return true;
}

}  // namespace

double divide(Context& ctx, double a, double b) {
  if (b > -1e-15 && b < 1e-15) {
    report(ctx, "an attempt to divide by zero: %f/%f", a, b);
    return 0;
  }
  return a / b;
}

int to_index_int(double v) {
  double t = std::trunc(v + 0.5);
  if (std::isnan(t)) return 0;
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

bool eval_expr(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result) {
  if (const Plan* plan = find_plan(ctx, cursor, constants, indexes)) {
    result = run_plan(ctx, *plan);
    cursor = plan->end;
    return true;
  }
  char* start = cursor;
  if (!eval_text(ctx, cursor, constants, indexes, result)) return false;
  learn_plan(ctx, start, cursor, constants, indexes);
  return true;
}

namespace {

// The value of the flat name `name`; the cursor stands just past it.
bool symbol_value(Context& ctx, const char* cursor, const SymbolTable& constants, IndexList indexes,
                  std::string_view name, double& result) {
  if (Found constant = find_symbol(constants, name); constant && constant.has_value) {
    result = constant.value;
    return true;
  }
  if (const IndexVar* index = find_index(indexes, name); index != nullptr && index->bound) {
    result = index->value;
    return true;
  }
  // The terminator may be a temporary cut: inside parentheses the text ends
  // at the closing bracket.
  report(ctx,
         *cursor == '\0' ? "unexpected end of expression near %.*s\n"
                         : "cannot evaluate symbol %.*s\n",
         static_cast<int>(name.size()), name.data());
  return false;
}

}  // namespace

bool eval_symbol(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                 double& result) {
  // A name without subscripts is its own flat name: no copy is needed.
  char* end = cursor;
  std::string_view name = take_token(end, kNameDelimiters);
  if (*end != '[') {
    cursor = end;
    return symbol_value(ctx, cursor, constants, indexes, name, result);
  }
  ScratchName scratch(ctx.names);
  std::string& flat = scratch.text();
  if (!read_symbol_name(ctx, cursor, constants, indexes, flat)) return false;
  return symbol_value(ctx, cursor, constants, indexes, flat, result);
}
