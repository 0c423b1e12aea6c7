#include "expr/symbol_name.h"

#include <charconv>

#include "expr/evaluator.h"
#include "expr/scan.h"
#include "input/diagnostics.h"

void add_index_suffix(std::string& name, int value) {
  char suffix[16];
  suffix[0] = '_';
  auto end = std::to_chars(suffix + 1, suffix + sizeof suffix, value).ptr;
  name.append(suffix, static_cast<size_t>(end - suffix));
}

bool read_symbol_name(Context& ctx, char*& cursor, const SymbolTable& constants,
                      IndexList indexes, std::string& flat) {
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
    double value;
    char* subscript = cursor;
    if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
    if (cursor == subscript) {
      // An empty name that has a value (`const: = 5`) evaluates without
      // moving on, so `x[<]` would append suffixes without end.
      report(ctx, "near %s: expected an index or ']' \n", start);
      return false;
    }
    add_index_suffix(flat, to_index_int(value));
    skip_blanks(cursor);
    if (*cursor == ',') ++cursor;
  }
}
