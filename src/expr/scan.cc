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

// The one scan for the closing bracket of `open`: any closing bracket closes
// the innermost open one. `pairs` may know pairs to pass over and hears of
// each pair closed inside. A depth count instead of recursion: a line of
// nested brackets costs no stack.
template <class Pairs>
char* scan_to_close(char* open, Pairs& pairs) {
  size_t depth = 0;
  for (char* p = open + 1; *p != '\0'; ++p) {
    if (is_opening(*p)) {
      if (char* close = pairs.known(p)) {
        p = close;
      } else {
        ++depth;
        pairs.opened(p);
      }
    } else if (is_closing(*p)) {
      if (depth == 0) return p;
      --depth;
      pairs.closed(p);
    }
  }
  return nullptr;
}

struct NoPairs {
  char* known(char*) { return nullptr; }
  void opened(char*) {}
  void closed(char*) {}
};

// Keeps every pair of 32 bytes or more closed inside in the statement's
// matches, and passes over those kept before: each bracket is then scanned
// over once, however deep it lies, but for the few short pairs around it.
struct KeptPairs {
  Session& ctx;
  char* known(char* p) {
    int32_t distance = ctx.bracket_matches.get(ctx.line_buffer, p);
    return distance > 0 ? p + distance : nullptr;
  }
  void opened(char* p) { ctx.open_brackets.push_back(p); }
  void closed(char* p) {
    char* opening = ctx.open_brackets.back();
    ctx.open_brackets.pop_back();
    keep(opening, p);
  }
  // A short pair, such as a name's subscripts, is scanned again for less
  // than its place would keep: a long body of them would otherwise keep a
  // number for every byte of its text.
  void keep(char* opening, char* close) {
    if (close - opening < kShortestKept) return;
    ctx.bracket_matches.set(ctx.line_buffer, opening, static_cast<int32_t>(close - opening));
  }
  static constexpr ptrdiff_t kShortestKept = 32;
};

}  // namespace

char* find_closing_bracket(char* open) {
  NoPairs none;
  return scan_to_close(open, none);
}

char* match_bracket(Session& ctx, char* open) {
  // A body is expanded again for every combination of its indexes, and
  // its constructs match their brackets each time: kept for the statement,
  // a match costs the length it spans once, not once per level above it.
  // A kept match stays true while the statement is in hand: every cut in
  // place while brackets are matched stands after all of them, at the
  // closing bracket of a pair that encloses them or at the end of an index
  // range whose brackets close inside it (the ':' of an `index:` range is
  // cut before anything of its statement is matched).
  char* close;
  if (!ctx.plain && PlaceMap::contains(ctx.line_buffer, open)) {
    KeptPairs kept{ctx};
    if (char* known = kept.known(open)) return known;
    ctx.open_brackets.clear();
    close = scan_to_close(open, kept);
    if (close != nullptr) kept.keep(open, close);
  } else {
    close = find_closing_bracket(open);
  }
  if (close == nullptr) {
    // The positions of the open brackets are gathered only when one is missing.
    report_unclosed(ctx, open);
    return nullptr;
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
