#include "input/statement_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

// A context whose model is read live from `model`.
struct ModelOnStdin : TestContext {
  explicit ModelOnStdin(std::string model) : TestContext(std::move(model)) {
    set_model_input(ctx, ctx.files, line_file_stdin(ctx));
  }
};

}  // namespace

TEST(LookupKeyword, SectionTable) {
  struct Case {
    const char* word;
    int code;
    size_t position;
  };
  const std::vector<Case> cases = {
      {"const:", 1, 0}, {"index:", 2, 1}, {"data:", 1, 2},  {"var:", 8, 3},   {"max:", 4, 4},
      {"min:", 5, 5},   {"s.t.", 6, 6},   {"input:", 7, 7}, {"debug:", 9, 8}, {"Max:", 0, 0},
      {"max", 0, 0},    {"max: ", 0, 0},  {"s.t", 0, 0},    {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    size_t position = 99;
    EXPECT_EQ(lookup_keyword(c.word, kSectionKeywords, position), c.code);
    EXPECT_EQ(position, c.position);
  }
}

TEST(LookupKeyword, SearchesFromTheLastEntry) {
  const Keyword table[] = {{"a", 1}, {"b", 2}, {"a", 3}};
  size_t position = 0;
  EXPECT_EQ(lookup_keyword("a", table, position), 3);
  EXPECT_EQ(position, 2u);
}

// The model text of the scanner's worked example: comment and blank lines
// skipped, keywords switching the section, a continued objective last.
TEST(NextStatement, WorkedExample) {
  ModelOnStdin t(
      ";transport model\n"
      "const: n = 3\n"
      "  m = 2\n"
      "\n"
      "#index section\n"
      "index: i = 1:n\n"
      "var: x[i]\n"
      "max:3\n"
      "max: 3 x[1] + \\\n"
      "2 x[2];\n");
  struct Row {
    int line_counter;
    int section;
    bool has_keyword;
    std::string rest;
  };
  const std::vector<Row> rows = {
      {2, 1, true, " n = 3"}, {3, 1, false, "m = 2"}, {6, 2, true, " i = 1:n"},
      {7, 8, true, " x[i]"},  {8, 8, false, "max:3"}, {10, 4, true, " 3 x[1] + 2 x[2];"},
  };
  char* cursor = nullptr;
  int section = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rest);
    bool has_keyword = !row.has_keyword;
    ASSERT_EQ(next_statement(t.ctx, *t.ctx.files.model_input, cursor, section, has_keyword),
              Read::kLine);
    EXPECT_EQ(std::string(cursor), row.rest);
    EXPECT_EQ(section, row.section);
    EXPECT_EQ(has_keyword, row.has_keyword);
    EXPECT_EQ(t.ctx.files.model_input->line_counter, row.line_counter);
  }
  bool has_keyword = false;
  EXPECT_EQ(next_statement(t.ctx, *t.ctx.files.model_input, cursor, section, has_keyword),
            Read::kEnd);
  EXPECT_EQ(t.err(), "");
}

// What begins with a keyword: whole words only, ended by a blank, the end of
// the line or a word delimiter; '@' is skipped before the word but is part
// of it. Every row starts in section 3, which no keyword has.
TEST(NextStatement, RecognisesKeywordsAsWholeWords) {
  struct Case {
    const char* line;
    int section;
    bool has_keyword;
    const char* rest;
  };
  const std::vector<Case> cases = {
      {"max: 3x", 4, true, " 3x"},
      {"max:-x", 4, true, "-x"},
      {"max:3x", 3, false, "max:3x"},
      {"s.t.x<=3", 3, false, "s.t.x<=3"},
      {"s.t.(x)", 6, true, "(x)"},
      {"input:data.txt", 3, false, "input:data.txt"},
      {"input: data.txt", 7, true, " data.txt"},
      {"@@const: a", 1, true, " a"},
      {"const:@a", 3, false, "const:@a"},
      {"Max: y", 3, false, "Max: y"},
      {"const x", 3, false, "const x"},
      {"data:;x", 1, true, ";x"},
      {"var:#x", 8, true, "#x"},
      {"\t @ index:\ti", 2, true, "\ti"},
      {"debug:", 9, true, ""},
      {"x + y < 3", 3, false, "x + y < 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ModelOnStdin t(c.line);
    char* cursor = nullptr;
    int section = 3;
    bool has_keyword = !c.has_keyword;
    ASSERT_EQ(next_statement(t.ctx, *t.ctx.files.model_input, cursor, section, has_keyword),
              Read::kLine);
    EXPECT_EQ(section, c.section);
    EXPECT_EQ(has_keyword, c.has_keyword);
    EXPECT_STREQ(cursor, c.rest);
  }
}

// Comment and blank lines are passed over but counted, up to the end.
TEST(NextStatement, EndsAfterCommentAndBlankLines) {
  ModelOnStdin t("; a\n# b\n  ;c\n@#d\n\n \t@\nx \\\n\n");
  char* cursor = nullptr;
  int section = 0;
  bool has_keyword = false;
  ASSERT_EQ(next_statement(t.ctx, *t.ctx.files.model_input, cursor, section, has_keyword),
            Read::kLine);
  EXPECT_STREQ(cursor, "x \r");
  EXPECT_EQ(t.ctx.files.model_input->line_counter, 8);
  EXPECT_EQ(next_statement(t.ctx, *t.ctx.files.model_input, cursor, section, has_keyword),
            Read::kEnd);
  EXPECT_EQ(t.ctx.files.model_input->line_counter, 9);
  EXPECT_EQ(section, 0);
}

// A rest of blanks alone, or blanks and a '#' comment, is no statement text.
TEST(RestIsEmpty, BlanksAndComments) {
  struct Case {
    const char* rest;
    bool empty;
  };
  const std::vector<Case> cases = {
      {"", true},   {" \t\r\n@", true}, {"# costs", true}, {" @# x", true},
      {"x", false}, {" ;", false},      {" x # c", false}, {"@x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(rest_is_empty(c.rest), c.empty);
  }
}
