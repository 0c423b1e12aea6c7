/*
 * Splits the model input into statements: next_statement reads logical lines into the session's
 * buffer until one holds more than blanks or a comment, steps over a leading section keyword and
 * returns a cursor into that buffer. The next call overwrites the buffer, so the cursor is good
 * only until then. `section` stays as it was when no keyword leads, so a section lasts over the
 * statements that follow.
 */
#include "input/statement_scanner.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/session.h"
#include "expr/scan.h"

namespace tarnflux {

int lookup_keyword(std::string_view word, std::span<const Keyword> table, size_t& position) {
  // Counts i from size to 1 and reads i - 1, so the unsigned index never passes below zero.
  for (size_t i = table.size(); i > 0; --i) {
    if (table[i - 1].text == word) {
      position = i - 1;
      return table[i - 1].code;
    }
  }
  position = 0;
  return 0;
}

bool rest_is_empty(const char* text) {
  while (*text != '\0' && kBlanks.contains(*text)) ++text;
  return *text == '\0' || *text == '#';
}

namespace {

// The deepest level of brackets in the text: each of "([{" adds one, each of
// ")]}" takes one away, never below zero.
size_t nesting_depth(const char* text) {
  size_t depth = 0;
  size_t deepest = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '(' || *p == '[' || *p == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((*p == ')' || *p == ']' || *p == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Read next_statement(Session& ctx, LineFile& model_input, char*& cursor, int& section,
                    bool& has_keyword) {
  std::string& buffer = ctx.line_buffer;
  for (;;) {
    if (Read got = read_logical_line(ctx, model_input, buffer); got != Read::kLine) return got;
    char* line = buffer.data();
    char* p = line;
    skip_blanks(p);
    if (*p == '\0' || *p == ';' || *p == '#') continue;  // blank or comment line
    if (nesting_depth(line) > kMaxNesting) {
      report(ctx, "too deeply nested\n");
      return Read::kError;
    }
    char* end = p;
    while (!kWordDelimiters.contains(*end)) ++end;
    size_t position;
    int code = lookup_keyword(std::string_view(p, static_cast<size_t>(end - p)), kSectionKeywords,
                              position);
    // The code decides, not `position`, which is 0 both for the first entry and for no match.
    has_keyword = code != 0;
    if (ctx.observer != nullptr) ctx.observer->statement_read(p, has_keyword, code);
    if (has_keyword) {
      section = code;
      p += kSectionKeywords[position].text.size();
    }
    cursor = p;
    return Read::kLine;
  }
}

}  // namespace tarnflux
