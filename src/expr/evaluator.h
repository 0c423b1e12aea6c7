// The arithmetic of model text: numbers, constants with a value, bound
// indexes, parentheses and the four operators, read straight from the text.
#pragma once

#include "symbols/index_list.h"
#include "symbols/symbol_table.h"

struct Context;

// Evaluates the expression at the cursor. On success the cursor stands on the
// first character after it that is neither a blank nor an operator. False
// after a message; the result is 0 then.
bool eval_expr(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result);

// The value of the (possibly subscripted) name at the cursor: a constant
// with a value, else a bound index. False after a message.
bool eval_symbol(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                 double& result);

// a / b, or 0 after the division message (no line break) when b lies
// strictly between -1e-15 and 1e-15.
double divide(Context& ctx, double a, double b);

// a op b for '*', '+', '-', '/'; 0 for anything else.
inline double arith(Context& ctx, double a, char op, double b) {
  switch (op) {
    case '*': return a * b;
    case '+': return a + b;
    case '-': return a - b;
    case '/': return divide(ctx, a, b);
    default: return 0;
  }
}

// The value plus 0.5, truncated toward zero; saturates at the int range,
// and NaN gives 0.
int to_index_int(double v);

// to_index_int of a whole number: a negative one moves up by one (-2 gives
// -1), as its half more truncated toward zero does.
inline int to_index_int(int v) { return v < 0 ? v + 1 : v; }
