// Statements and sections: one statement per logical line, an optional
// section keyword in front, comment and blank lines skipped.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "input/line_file.h"

namespace tarnflux {

struct Session;

// Section codes; 0 before the first keyword of a model. Code 3 is unused.
enum Section : int {
  kNoSection = 0,
  kConstants = 1,
  kIndexes = 2,
  kMaximise = 4,
  kMinimise = 5,
  kConstraints = 6,
  kDataSource = 7,
  kVariables = 8,
  kDebug = 9,
};

struct Keyword {
  std::string_view text;
  int code;
};

// ORDER: lookups search from the last entry to the first.
inline constexpr Keyword kSectionKeywords[] = {
    {"const:", kConstants}, {"index:", kIndexes},    {"data:", kConstants},
    {"var:", kVariables},   {"max:", kMaximise},     {"min:", kMinimise},
    {"s.t.", kConstraints}, {"input:", kDataSource}, {"debug:", kDebug},
};

// The code of the keyword equal to `word`, or 0; `position` receives the
// index of the entry found (0 when none is).
int lookup_keyword(std::string_view word, std::span<const Keyword> table, size_t& position);

// Brackets may nest this deep in a statement, and no deeper: the deepest
// paths of the evaluator and the expander recurse once per level.
inline constexpr size_t kMaxNesting = 10000;

// Reads the next statement of `model_input` into the session's logical-line
// buffer.
// The cursor ends on the statement's text (after its keyword, if it has
// one); `section` changes when it begins with a keyword. kEnd at the end of
// the input; kError after a message (a read error, or a statement nested
// too deeply). What the caller learnt about the text before is stale then:
// the caller forgets it.
Read next_statement(Session& ctx, LineFile& model_input, char*& cursor, int& section,
                    bool& has_keyword);

// True when the text holds only blanks, or blanks and a '#' comment.
bool rest_is_empty(const char* text);

}  // namespace tarnflux
