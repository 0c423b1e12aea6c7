// Declarations of constants and variables: `name`, `name = expression`,
// `name[list]` and `name[list] = {value, ...}`.
#pragma once

#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct ExprState;

// What a declaration declares: constants, whose values may come later from
// the data, or variables, which have none unless the model gives them.
enum class Declares { kConstants, kVariables };

// Adds the declaration's entries to `target`, evaluating values and ranges
// against `constants` and naming declared indexes from `global`. Whatever
// follows a complete declaration is not looked at. False after a message.
bool parse_declaration(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                       IndexList global, SymbolTable& target, Declares declares);

}  // namespace tarnflux
