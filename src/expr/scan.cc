#include "expr/scan.h"

#include <vector>

#include "base/diagnostics.h"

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
  char* close = find_closing_bracket(open);
  // The positions of the open brackets are gathered only when one is missing.
  if (close == nullptr) report_unclosed(ctx, open);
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
