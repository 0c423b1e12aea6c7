#include "input/statement_scanner.h"

#include "driver/context.h"
#include "expr/scan.h"

int lookup_keyword(std::string_view word, std::span<const Keyword> table, size_t& position) {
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

bool next_statement(Context& ctx, char*& cursor, int& section, bool& has_keyword) {
  char* line = ctx.line_buffer.data();
  for (;;) {
    if (read_logical_line(ctx, *ctx.model_input, line, kLogicalLineSize) == nullptr) return false;
    clear_plans(ctx.plans);  // they describe the text that was in the buffer
    char* p = line;
    skip_blanks(p);
    if (*p == '\0' || *p == ';' || *p == '#') continue;  // blank or comment line
    char* end = p;
    while (!kWordDelimiters.contains(*end)) ++end;
    size_t position;
    int code = lookup_keyword(std::string_view(p, static_cast<size_t>(end - p)), kSectionKeywords,
                              position);
    has_keyword = code != 0;
    if (has_keyword) {
      section = code;
      p += kSectionKeywords[position].text.size();
    }
    cursor = p;
    return true;
  }
}
