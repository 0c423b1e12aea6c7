#include "symbols/index_groups.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/diagnostics.h"
#include "expr/evaluator.h"
#include "expr/expr_state.h"
#include "expr/scan.h"

namespace tarnflux {

namespace {

constexpr CharSet kIndexNameDelimiters{" \t:="};
constexpr CharSet kEntryDelimiters{",:="};

// The text's brackets all close inside it (the range was passed over as
// index expressions), so the cut at its end splits no pair that a match
// could have been kept for.
bool eval_text(ExprState& ctx, TextSpan text, const SymbolTable& constants, IndexList indexes,
               int& bound) {
  TemporaryCut cut(text.end);
  char* cursor = text.begin;
  double value;
  if (!eval_expr(ctx, cursor, constants, indexes, value)) return false;
  bound = to_index_int(value);
  if (ctx.observer != nullptr && value != bound)
    ctx.observer->made_integer(nullptr, value, bound, IntegerUse::kRangeBound);
  return true;
}

// After an entry: the end of the list, or a ',' and another entry.
enum class ListEnd { kDone, kMore, kFault };
ListEnd after_entry(Session& ctx, char*& cursor, const char* inside) {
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
  // Both bounds become numbers here, once: a constant that the range reads must have its value by
  // now.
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

bool range_text(Session& ctx, char*& cursor, TextSpan& low_text, TextSpan& high_text) {
  low_text.begin = cursor;
  if (!skip_index_expr(ctx, cursor)) return false;
  low_text.end = cursor;
  if (*cursor != ':') {
    high_text = low_text;
    return true;
  }
  high_text.begin = ++cursor;
  if (!skip_index_expr(ctx, cursor)) return false;
  high_text.end = cursor;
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
      // A declared name wins over an anonymous range: with `i` declared, `i:3` is index `i` held
      // to the single value 3, not a range from `i` to 3.
      if (*cursor == ':' || *cursor == '=') {
        ++cursor;
        if (!range_text(ctx, cursor, entry.low_text, entry.high_text)) return false;
        // Makes `start_indexes` evaluate the two texts, which replace the bounds copied from the
        // declared index.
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
      // With n = 5, `n-1` becomes the range 4:4, so the odometer treats it like any other index.
      entry.low = entry.high = to_index_int(value);
      entry.fixed = 1;
    }
    push_index(list, std::move(entry));
    // Counted after each push, so after a failure `count` still tells how many entries this call
    // left on the list.
    ++count;
    switch (after_entry(ctx, cursor, inside)) {
      case ListEnd::kDone: return true;
      case ListEnd::kMore: break;
      case ListEnd::kFault: return false;
    }
  }
}

bool parse_sum_indexes(Session& ctx, char*& cursor, IndexList global, IndexStack& current,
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

int64_t text_steps(const Session& ctx, const char* begin, const char* end,
                   bool (*own_steps)(std::string_view word)) {
  // The plain mode scans a bracketed text again for its closing bracket at
  // each level of brackets around it: the length times one more than that
  // depth bounds what one reading scans. Subscripts are read without such
  // scans.
  std::vector<bool> counted;  // per bracket open: it adds to the depth
  size_t depth = 0;
  size_t deepest = 0;
  const char* word = nullptr;  // where the name just before begins
  std::string_view before;     // the name just before, blanks skipped
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    if (is_name_char(c)) {
      if (word == nullptr) word = p;
      continue;
    }
    if (word != nullptr) before = std::string_view(word, static_cast<size_t>(p - word));
    word = nullptr;
    if (kBlanks.contains(c)) continue;
    if (c == '(' || c == '[' || c == '{') {
      bool counts = c == '(' && (before.empty() || own_steps == nullptr || !own_steps(before));
      counted.push_back(counts);
      if (counts) deepest = std::max(deepest, ++depth);
    } else if ((c == ')' || c == ']' || c == '}') && !counted.empty()) {
      if (counted.back()) --depth;
      counted.pop_back();
    }
    before = {};
  }
  return static_cast<int64_t>(end - begin) * static_cast<int64_t>(deepest + 1) / ctx.text_per_step;
}

bool start_indexes(ExprState& ctx, const SymbolTable& constants, IndexStack& list, size_t n) {
  for (size_t p = n; p > 0; --p) {
    IndexVar& entry = at_position(list, p - 1);
    if (!entry.fixed) {
      // The earlier indexes of the group, already started, and whatever lay
      // below the group are visible; the later ones are not.
      IndexList below{&list, list.size() - p};
      if (ctx.text_per_step > 0) {
        ctx.work_left -= text_steps(ctx, entry.low_text.begin, entry.low_text.end, nullptr) +
                         text_steps(ctx, entry.high_text.begin, entry.high_text.end, nullptr);
      }
      if (!eval_text(ctx, entry.low_text, constants, below, entry.low)) return false;
      if (!eval_text(ctx, entry.high_text, constants, below, entry.high)) return false;
    }
    entry.bound = 1;
    entry.value = entry.low;
  }
  return true;
}

// Judges the ranges as last evaluated, so the answer can change from one combination to the next
// when a range depends on another index. An empty group, n = 0, gives true.
bool ranges_nonempty(const IndexStack& list, size_t n) {
  for (size_t p = 0; p < n; ++p) {
    const IndexVar& entry = list[list.size() - 1 - p];
    if (entry.high < entry.low) return false;
  }
  return true;
}

}  // namespace tarnflux
