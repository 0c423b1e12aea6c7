// Scanning primitives: character sets, blanks, brackets, tokens, and the
// skippers that pass over a name or an index expression unevaluated. Text is
// scanned in place with a cursor that only moves forward.
#pragma once

#include <string_view>

#include "base/char_set.h"

namespace tarnflux {

struct Session;

inline constexpr CharSet kNameDelimiters{" \t\n\r;#,[](){}+-*/^=<>@"};
inline constexpr CharSet kWordDelimiters{" \t\n\r;#,[](){}+-*/^=<>"};  // no '@'
inline constexpr CharSet kNumberChars{".0123456789"};

inline bool is_name_char(char c) { return !kNameDelimiters.contains(c); }

// The arithmetic operators: what continues an expression after an operand.
inline bool is_arith_operator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }

// A '.' or a digit begins a number of the text...
inline bool starts_number(char c) { return c == '.' || (c >= '0' && c <= '9'); }

// ...which runs over every number character from there.
inline char* number_run_end(char* p) {
  while (*p != '\0' && kNumberChars.contains(*p)) ++p;
  return p;
}

// Writes a terminator at `at` for the life of the guard, bounding a nested
// scan, and puts the saved character back when it ends.
class TemporaryCut {
 public:
  explicit TemporaryCut(char* at) : at_(at), saved_(*at) { *at = '\0'; }
  ~TemporaryCut() { *at_ = saved_; }
  TemporaryCut(const TemporaryCut&) = delete;
  TemporaryCut& operator=(const TemporaryCut&) = delete;

 private:
  char* at_;
  char saved_;
};

// Moves the cursor over blanks (and '@').
inline void skip_blanks(char*& cursor) {
  while (*cursor != '\0' && kBlanks.contains(*cursor)) ++cursor;
}

// The closing bracket that matches the opening one at `open` (any kind
// closes any kind), or null after one "missing closing bracket" message per
// bracket left open, the innermost first.
char* match_bracket(Session& ctx, char* open);

// The same without messages: null when the bracket is not closed.
char* find_closing_bracket(char* open);

// Skips blanks, then takes the text up to the first delimiter (or the end)
// with blanks trimmed from its end; the cursor stays on the delimiter. The
// token is a view into the text.
std::string_view take_token(char*& cursor, const CharSet& delimiters);

// Passes over a name and the subscript brackets right after it. A name ends
// at ':' here, so that a range `i:n` splits at its colon. False after a
// missing-bracket message.
bool skip_name(Session& ctx, char*& cursor);

// Passes over operands and operators as the evaluator would read them,
// without evaluating; stops on the first character after the expression
// that is neither a blank nor an operator. False after a missing-bracket
// message.
bool skip_index_expr(Session& ctx, char*& cursor);

}  // namespace tarnflux
