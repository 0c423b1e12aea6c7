// What a name stands for in an expression, in the one order in which a
// name is looked up: the evaluator, the plans and the expander all read
// names through it.
#pragma once

#include <string_view>

#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

// What a flat name stands for in an expression: a constant that has a
// value, else a bound index, else nothing an expression can read. The one
// order in which a name is looked up.
struct NameValue {
  enum class Kind { kNone, kConstant, kIndex };
  Kind kind = Kind::kNone;
  double value = 0;
  const IndexVar* index = nullptr;  // kIndex
};
// The same, from what the constants table holds under the name, found by
// whatever way the caller has (a grid, a hint).
inline NameValue name_value_of(const Found& constant, IndexList indexes, std::string_view name) {
  NameValue found;
  if (constant && constant.has_value) {
    found.kind = NameValue::Kind::kConstant;
    found.value = constant.value;
  } else if (const IndexVar* index = indexes.count > 0 ? find_index(indexes, name) : nullptr;
             index != nullptr && index->bound) {
    found.kind = NameValue::Kind::kIndex;
    found.value = index->value;
    found.index = index;
  }
  return found;
}
inline NameValue find_name_value(const SymbolTable& constants, IndexList indexes,
                                 std::string_view name) {
  return name_value_of(find_symbol(constants, name), indexes, name);
}

}  // namespace tarnflux
