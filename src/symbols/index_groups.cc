#include "symbols/index_groups.h"

#include <cstring>

#include "base/diagnostics.h"
#include "expr/evaluator.h"
#include "expr/expr_state.h"
#include "expr/scan.h"

namespace tarnflux {

namespace {

constexpr CharSet kIndexNameDelimiters{" \t:="};
constexpr CharSet kEntryDelimiters{",:="};

bool eval_text(ExprState& ctx, std::string& text, const SymbolTable& constants, IndexList indexes,
               int& bound) {
  char* cursor = text.data();
  double value;
  if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
  bound = to_index_int(value);
  if (ctx.observer != nullptr && value != bound)
    ctx.observer->made_integer(nullptr, value, bound, IntegerUse::kRangeBound);
  return true;
}

// After an entry: the end of the list, or a ',' and another entry.
enum class ListEnd { kDone, kMore, kFault };
ListEnd after_entry(ExprState& ctx, char*& cursor, const char* inside) {
  skip_blanks(cursor);
  if (*cursor == '\0') return ListEnd::kDone;
  if (*cursor == ',') {
    ++cursor;
    return ListEnd::kMore;
  }
  report(ctx, "expected ',' after %s\n", inside);
  return ListEnd::kFault;
}

}  // namespace

bool parse_index_decl(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList global,
                      IndexVar& entry) {
  entry = index_new();
  entry.name = take_token(cursor, kIndexNameDelimiters);
  skip_blanks(cursor);
  if (*cursor == '\0' || *cursor == '#') return true;
  if (*cursor != ':' && *cursor != '=') {
    report(ctx, "expected ':' or '=' near %s\n", entry.name.c_str());
    return false;
  }
  ++cursor;
  if (!eval_range(ctx, cursor, constants, global, entry.low, entry.high)) return false;
  entry.fixed = 1;
  return true;
}

bool eval_range(ExprState& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                int& low, int& high) {
  char* colon = strchr(cursor, ':');
  if (colon == nullptr) {
    report(ctx, "expected ':' near %s\n", cursor);
    return false;
  }
  double value;
  const char* low_at = cursor;
  {
    TemporaryCut cut(colon);
    if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
  }
  low = to_index_int(value);
  if (ctx.observer != nullptr && value != low)
    ctx.observer->made_integer(low_at, value, low, IntegerUse::kRangeBound);
  cursor = colon + 1;
  if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
  high = to_index_int(value);
  if (ctx.observer != nullptr && value != high)
    ctx.observer->made_integer(colon + 1, value, high, IntegerUse::kRangeBound);
  return true;
}

bool range_text(ExprState& ctx, char*& cursor, std::string& low_text, std::string& high_text) {
  char* start = cursor;
  if (!skip_index_expr(ctx, cursor)) return false;
  low_text.assign(start, static_cast<size_t>(cursor - start));
  if (*cursor != ':') {
    high_text = low_text;
    return true;
  }
  start = ++cursor;
  if (!skip_index_expr(ctx, cursor)) return false;
  high_text.assign(start, static_cast<size_t>(cursor - start));
  return true;
}

bool parse_decl_indexes(ExprState& ctx, char*& cursor, const SymbolTable& constants,
                        IndexList global, IndexStack& list, size_t& count) {
  count = 0;
  const char* inside = cursor;
  for (;;) {
    skip_blanks(cursor);
    if (*cursor == '\0') {
      report(ctx, "expected index near %s\n", inside);
      return false;
    }
    char* start = cursor;
    IndexVar entry = index_new();
    entry.name = take_token(cursor, kEntryDelimiters);
    if (const IndexVar* declared = find_index(global, entry.name)) {
      // A declared index brings its range; one declared without a range
      // stands for the single value 0, as in `Sum` and `ForAll`.
      entry.low = declared->low;
      entry.high = declared->high;
      entry.fixed = 1;
      if (*cursor == ':' || *cursor == '=') {
        ++cursor;
        if (!range_text(ctx, cursor, entry.low_text, entry.high_text)) return false;
        entry.fixed = 0;
      }
    } else if (*cursor == ':') {
      // An anonymous range such as `1:n`, read again from the entry's start.
      cursor = start;
      if (!range_text(ctx, cursor, entry.low_text, entry.high_text)) return false;
    } else {
      // A single fixed subscript such as `2` or `n-1`; no index is visible.
      cursor = start;
      double value;
      if (!eval_expr(ctx, cursor, constants, IndexList{}, value)) return false;
      entry.low = entry.high = to_index_int(value);
      entry.fixed = 1;
    }
    push_index(list, std::move(entry));
    ++count;
    switch (after_entry(ctx, cursor, inside)) {
      case ListEnd::kDone: return true;
      case ListEnd::kMore: break;
      case ListEnd::kFault: return false;
    }
  }
}

bool parse_sum_indexes(ExprState& ctx, char*& cursor, IndexList global, IndexStack& current,
                       size_t& count) {
  count = 0;
  const char* inside = cursor;
  for (;;) {
    skip_blanks(cursor);
    IndexVar entry = index_new();
    entry.name = take_token(cursor, kEntryDelimiters);
    if (*cursor == ',' || *cursor == '\0') {
      const IndexVar* declared = find_index(global, entry.name);
      if (declared == nullptr) {
        report(ctx, "undeclared index in function near %s\n", inside);
        return false;
      }
      entry.low = declared->low;
      entry.high = declared->high;
      entry.fixed = 1;
    } else {
      ++cursor;
      if (!range_text(ctx, cursor, entry.low_text, entry.high_text)) return false;
    }
    push_index(current, std::move(entry));
    ++count;
    switch (after_entry(ctx, cursor, inside)) {
      case ListEnd::kDone: return true;
      case ListEnd::kMore: break;
      case ListEnd::kFault: return false;
    }
  }
}

bool start_indexes(ExprState& ctx, const SymbolTable& constants, IndexStack& list, size_t n) {
  for (size_t p = n; p > 0; --p) {
    IndexVar& entry = at_position(list, p - 1);
    if (!entry.fixed) {
      // The earlier indexes of the group, already started, and whatever lay
      // below the group are visible; the later ones are not.
      IndexList below{&list, list.size() - p};
      if (!eval_text(ctx, entry.low_text, constants, below, entry.low)) return false;
      if (!eval_text(ctx, entry.high_text, constants, below, entry.high)) return false;
    }
    entry.bound = 1;
    entry.value = entry.low;
  }
  return true;
}

bool ranges_nonempty(const IndexStack& list, size_t n) {
  for (size_t p = 0; p < n; ++p) {
    const IndexVar& entry = list[list.size() - 1 - p];
    if (entry.high < entry.low) return false;
  }
  return true;
}

}  // namespace tarnflux
