// The evaluator of model text: numbers, constants with a value, bound
// indexes, parentheses and the four operators, read straight from the text,
// or by the plan learnt the first time an expression of the statement was
// read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "expr/arithmetic.h"
#include "expr/name_value.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct ExprState;

// Evaluates the expression at the cursor. On success the cursor stands on the
// first character after it that is neither a blank nor an operator. False
// after a message; the result is 0 then.
bool eval_expr(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
               double& result);

// Where one subscript's text begins and where its evaluation stopped.
struct SubscriptSpan {
  char* begin;
  char* end;
};

// Reads the name at the cursor and evaluates its subscripts with the given
// tables; `flat` receives the flat name. The cursor ends just past the ']',
// or on the delimiter that ended a name without subscripts. When `spans` is
// given it receives the text of each subscript. False after a message.
bool read_symbol_name(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                      IndexList indexes, std::string& flat,
                      std::vector<SubscriptSpan>* spans = nullptr);

}  // namespace tarnflux
