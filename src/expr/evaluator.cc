#include "expr/evaluator.h"

#include <climits>
#include <cmath>

#include "driver/context.h"
#include "expr/numbers.h"
#include "expr/scan.h"
#include "expr/symbol_name.h"
#include "input/diagnostics.h"

namespace {

bool is_operator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }

// Folds one pair of the three pending operands, looking only at the later
// operator: a '*' or '/' there binds its two operands, a '+' or '-' lets the
// earlier pair go first. This is what groups a leading `8/2/2` as 8/(2/2).
void reduce(Context& ctx, double s[3], char o[2]) {
  if (o[1] == '*' || o[1] == '/') {
    s[1] = arith(ctx, s[1], o[1], s[2]);
  } else {
    s[0] = arith(ctx, s[0], o[0], s[1]);
    o[0] = o[1];
    s[1] = s[2];
  }
}

}  // namespace

double divide(Context& ctx, double a, double b) {
  if (b > -1e-15 && b < 1e-15) {
    report(ctx, "an attempt to divide by zero: %f/%f", a, b);
    return 0;
  }
  return a / b;
}

double arith(Context& ctx, double a, char op, double b) {
  switch (op) {
    case '*': return a * b;
    case '+': return a + b;
    case '-': return a - b;
    case '/': return divide(ctx, a, b);
    default: return 0;
  }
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
  result = 0;
  double s[3] = {0, 0, 0};
  char o[2] = {0, 0};
  int n = 0;
  for (;;) {
    skip_blanks(cursor);
    char c = *cursor;
    if (c == '(') {
      char* close = match_bracket(ctx, cursor);
      if (close == nullptr) return false;
      {
        TemporaryCut cut(close);
        ++cursor;
        if (!eval_expr(ctx, cursor, constants, indexes, s[n])) return false;
      }
      cursor = close + 1;  // what the inside left unread is passed over
    } else if (c == '.' || (c >= '0' && c <= '9')) {
      char* end = cursor;
      while (*end != '\0' && kNumberChars.contains(*end)) ++end;
      if (!parse_number_run(std::string_view(cursor, static_cast<size_t>(end - cursor)), s[n])) {
        TemporaryCut cut(end);
        report(ctx, "\"%s\" is not a number\n", cursor);
        return false;
      }
      cursor = end;
    } else if (!eval_symbol(ctx, cursor, constants, indexes, s[n])) {
      return false;
    }
    skip_blanks(cursor);
    c = *cursor;
    if (!is_operator(c)) break;
    if (n == 2) {
      reduce(ctx, s, o);
      n = 1;
    }
    ++n;
    o[n - 1] = c;
    ++cursor;
  }
  if (n == 2) reduce(ctx, s, o);
  result = n == 0 ? s[0] : arith(ctx, s[0], o[0], s[1]);
  return true;
}

bool eval_symbol(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                 double& result) {
  ScratchName scratch(ctx.names);
  std::string& flat = scratch.text();
  if (!read_symbol_name(ctx, cursor, constants, indexes, flat)) return false;
  if (const Symbol* constant = find_symbol(constants, flat);
      constant != nullptr && constant->has_value) {
    result = constant->value;
    return true;
  }
  if (const IndexVar* index = find_index(indexes, flat); index != nullptr && index->bound) {
    result = index->value;
    return true;
  }
  // The terminator may be a temporary cut: inside parentheses the text ends
  // at the closing bracket.
  report(ctx, *cursor == '\0' ? "unexpected end of expression near %s\n"
                              : "cannot evaluate symbol %s\n",
         flat.c_str());
  return false;
}
