/*
 * Turns a name as written, subscripts included, into one flat name by evaluating each subscript
 * and appending its integer value as a suffix.
 */
#include "expr/symbol_name.h"

#include "expr/evaluator.h"
#include "expr/scan.h"
#include "input/diagnostics.h"

void add_index_suffix(std::string& name, int value) {
  char suffix[kSuffixSize];
  name.append(suffix, format_index_suffix(suffix, value));
}

bool read_symbol_name(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                      std::string& flat, std::vector<SubscriptSpan>* spans) {
  char* start = cursor;
  flat.assign(take_token(cursor, kNameDelimiters));
  // The bracket must follow directly: `x [1]` gives `x` and leaves the cursor on the blank.
  if (*cursor != '[') return true;
  ++cursor;
  for (;;) {
    skip_blanks(cursor);
    if (*cursor == '\0') {
      report(ctx, "near %s: expected an index or ']' \n", start);
      return false;
    }
    // Also reached at once for `x[]`, which gives plain `x`, and after the comma of `x[1,]`.
    if (*cursor == ']') {
      ++cursor;
      return true;
    }
    char* begin = cursor;
    double value;
    // On failure `flat` keeps the suffixes appended so far.
    if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
    if (cursor == begin) {
      // An empty name that has a value (`const: = 5`) evaluates without
      // moving on, so `x[<]` would append suffixes without end.
      report(ctx, "near %s: expected an index or ']' \n", start);
      return false;
    }
    add_index_suffix(flat, to_index_int(value));
    if (spans != nullptr) spans->push_back(SubscriptSpan{begin, cursor});
    skip_blanks(cursor);
    if (*cursor == ',') ++cursor;
  }
}
