#include "expr/scan.h"

#include <vector>

#include "base/diagnostics.h"
#include "base/session.h"

namespace tarnflux {

namespace {

bool is_opening(char c) { return c == '(' || c == '[' || c == '{'; }
bool is_closing(char c) { return c == ')' || c == ']' || c == '}'; }

// Reports every bracket still open at the end of the text, the innermost
// first and `open` last; each message shows the text from its bracket on.
void report_unclosed(Session& ctx, char* open) {
  std::vector<char*> inner;
  for (char* p = open + 1; *p != '\0'; ++p) {
    if (is_opening(*p)) {
      inner.push_back(p);
    } else if (is_closing(*p) && !inner.empty()) {
      inner.pop_back();
    }
  }
  for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
    report(ctx, "near %s: missing closing bracket\n", *it);
  }
  report(ctx, "near %s: missing closing bracket\n", open);
}

}  // namespace

char* find_closing_bracket(char* open) {
  // A depth count instead of recursion: a line of nested brackets costs no
  // stack.
  size_t depth = 0;
  for (char* p = open + 1; *p != '\0'; ++p) {
    if (is_opening(*p)) {
      ++depth;
    } else if (is_closing(*p)) {
      if (depth == 0) return p;
      --depth;
    }
  }
  return nullptr;
}

char* match_bracket(Session& ctx, char* open) {
  // A body is expanded again for every combination of its indexes, and
  // its constructs match their brackets each time: kept for the statement,
  // a match costs the length it spans once, not once per level above it.
  // A kept match stays true while the statement is in hand: every cut in
  // place while brackets are matched stands at the closing bracket of a
  // pair that encloses them (the ':' of an `index:` range is cut before
  // anything of its statement is matched).
  PlaceMap& known = ctx.bracket_matches;
  if (!ctx.plain) {
    if (int32_t distance = known.get(ctx.line_buffer, open); distance > 0) return open + distance;
  }
  char* close = find_closing_bracket(open);
  if (close == nullptr) {
    // The positions of the open brackets are gathered only when one is missing.
    report_unclosed(ctx, open);
    return nullptr;
  }
  if (!ctx.plain && PlaceMap::contains(ctx.line_buffer, open)) {
    known.set(ctx.line_buffer, open, static_cast<int32_t>(close - open));
  }
  return close;
}

std::string_view take_token(char*& cursor, const CharSet& delimiters) {
  skip_blanks(cursor);
  char* end = cursor;
  while (!delimiters.contains(*end)) ++end;
  char* trimmed = end;
  while (trimmed > cursor && kBlanks.contains(trimmed[-1])) --trimmed;
  std::string_view token(cursor, static_cast<size_t>(trimmed - cursor));
  cursor = end;
  return token;
}

bool skip_name(Session& ctx, char*& cursor) {
  while (is_name_char(*cursor) && *cursor != ':') ++cursor;
  if (*cursor == '[') {
    char* close = match_bracket(ctx, cursor);
    if (close == nullptr) return false;
    cursor = close + 1;
  }
  return true;
}

bool skip_index_expr(Session& ctx, char*& cursor) {
  for (;;) {
    skip_blanks(cursor);
    char c = *cursor;
    if (c == '(') {
      char* close = match_bracket(ctx, cursor);
      if (close == nullptr) return false;
      cursor = close + 1;
    } else if (starts_number(c)) {
      cursor = number_run_end(cursor);
    } else if (!skip_name(ctx, cursor)) {
      return false;
    }
    skip_blanks(cursor);
    c = *cursor;
    if (!is_arith_operator(c)) return true;
    ++cursor;
  }
}

}  // namespace tarnflux
