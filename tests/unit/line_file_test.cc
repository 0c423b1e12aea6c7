#include "input/line_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "temp_file.h"
#include "test_context.h"

using namespace tarnflux;

using namespace std::literals;

namespace {

// Reads every line that `file` still has.
std::vector<std::string> all_lines(Context& ctx, LineFile& file) {
  std::vector<std::string> lines;
  std::string_view line;
  while (read_line(ctx, file, line) == Read::kLine) {
    EXPECT_EQ(line.data()[line.size()], '\0');  // callers scan it as a C string
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

// A live stream hands out one line per call, each ended by a carriage
// return, however long.
TEST(ReadLine, LiveStream) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"last line without newline", "ab\ncd", {"ab\r", "cd\r"}},
      {"final newline leaves a line end alone", "ab\n", {"ab\r", "\r"}},
      {"empty stream is one line", "", {"\r"}},
      {"code 4 ends a line, not the input",
       "a\x04"
       "b\n",
       {"a\r", "b\r", "\r"}},
      {"a carriage return of the text stays", "a\r\n", {"a\r\r", "\r"}},
      {"a NUL ends the text, the line end with it", std::string("ab\0cd\nx", 7), {"ab", "x\r"}},
      {"a long line comes back whole",
       std::string(100000, 'q') + "\nz",
       {std::string(100000, 'q') + "\r", "z\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t{c.input};
    auto file = line_file_stdin(t.ctx);
    EXPECT_EQ(all_lines(t.ctx, *file), c.lines);
    EXPECT_EQ(file->line_counter, static_cast<long>(c.lines.size()));
    // Past the end nothing more comes and nothing more is counted.
    std::string_view line;
    EXPECT_EQ(read_line(t.ctx, *file, line), Read::kEnd);
    EXPECT_EQ(file->line_counter, static_cast<long>(c.lines.size()));
    EXPECT_EQ(t.err(), "");
  }
}

// A loaded file cuts the same lines from its text as a live stream would
// from the same bytes, and hands each out once.
TEST(ReadLine, LoadedFileMatchesTheLiveStream) {
  for (std::string bytes :
       {"const: n = 3\n"s,
        "a\x04"
        "b"s,
        ""s, "x\n\n"s, "ab\0cd\ne"s, std::string(5000, 'w') + "\n" + std::string(3000, 'v'),
        // A byte order mark is skipped only whole and at the start.
        "\xEF\xBB\xBF"
        "a\nb"s,
        "\xEF\xBB\xBF"s, "\xEF\xBBx\n"s, "\xEF\n"s, "a\n\xEF\xBB\xBF"s,
        // Past the first bytes of a line its end is looked for otherwise.
        std::string(40, 'a') + "\x04" + std::string(40, 'b') + "\r\n",
        std::string(40, 'a') + "\0c\x04" + "d\n" + std::string(50, 'e') + "\0\0\n"s,
        // Line ends, NUL bytes and the end of the text just before, at and
        // after the 32nd byte, where the look changes.
        std::string(31, 'a') + "\n" + std::string(32, 'b') + "\n" + std::string(33, 'c'),
        std::string(32, 'a'), std::string(33, 'a'), std::string(32, 'a') + "\0b\nc"s,
        std::string(31, 'a') + "\0b\x04" + std::string(32, 'c') + "\x04"s}) {
    SCOPED_TRACE(bytes.substr(0, 20));
    TestContext t{bytes};
    auto live = line_file_stdin(t.ctx);
    LineFile loaded;
    line_file_load_text(loaded, bytes);
    std::vector<std::string> lines = all_lines(t.ctx, *live);
    EXPECT_EQ(all_lines(t.ctx, loaded), lines);
    EXPECT_EQ(loaded.line_counter, static_cast<long>(lines.size()));
    std::string_view line;
    EXPECT_EQ(read_line(t.ctx, loaded, line), Read::kEnd);
    EXPECT_EQ(loaded.line_counter, static_cast<long>(lines.size()));
  }
}

// Read where they stand, the lines come without their carriage return,
// from a loaded file's own text and from a live stream alike.
TEST(ReadLine, LinesInPlace) {
  struct Case {
    std::string bytes;
    std::vector<std::string> chars;
  };
  const std::vector<Case> cases = {
      {"12\n  7\r\n#c\n", {"12", "  7\r", "#c", ""}},
      {"a\x04"
       "b",
       {"a", "b"}},
      {"", {""}},
      {"x\n\n", {"x", "", ""}},
      {"ab\0cd\ne"s, {"ab", "e"}},
      {"\xEF\xBB\xBF"
       "5\n",
       {"5", ""}},
      {"\0\n\0"s, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    for (bool live : {false, true}) {
      // A live stream sees the byte order mark as text.
      if (live && c.bytes.starts_with("\xEF")) continue;
      TestContext t{c.bytes};
      LineFile loaded;
      line_file_load_text(loaded, c.bytes);
      std::unique_ptr<LineFile> stream = line_file_stdin(t.ctx);
      LineFile& file = live ? *stream : loaded;
      std::vector<std::string> chars;
      std::string_view line;
      while (read_line_chars(t.ctx, file, line) == Read::kLine) {
        if (!live) {
          EXPECT_GE(line.data(), loaded.text.data());  // a view into the text: no copy
          EXPECT_LE(line.data() + line.size(), loaded.text.data() + loaded.text.size());
        }
        chars.emplace_back(line);
      }
      EXPECT_EQ(chars, c.chars) << live;
      EXPECT_EQ(file.line_counter, static_cast<long>(c.chars.size()));
      EXPECT_EQ(read_line_chars(t.ctx, file, line), Read::kEnd);
      EXPECT_EQ(file.line_counter, static_cast<long>(c.chars.size()));
    }
  }
}

// Two readers of standard input take its lines in turn, each counting its own.
TEST(ReadLine, TwoReadersShareStandardInput) {
  TestContext t{"l1\nl2\nl3\nl4\n"};
  auto model = line_file_stdin(t.ctx);
  auto data = line_file_stdin(t.ctx);
  const std::vector<std::pair<LineFile*, std::string>> turns = {
      {model.get(), "l1\r"}, {data.get(), "l2\r"}, {model.get(), "l3\r"},
      {data.get(), "l4\r"},  {model.get(), "\r"},
  };
  std::string_view line;
  for (const auto& [reader, want] : turns) {
    ASSERT_EQ(read_line(t.ctx, *reader, line), Read::kLine);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(model->line_counter, 3);
  EXPECT_EQ(data->line_counter, 2);
  // Once the stream has ended, neither reader gets another line.
  EXPECT_EQ(read_line(t.ctx, *data, line), Read::kEnd);
  EXPECT_EQ(read_line(t.ctx, *model, line), Read::kEnd);
  EXPECT_EQ(model->line_counter, 3);
  EXPECT_EQ(data->line_counter, 2);
}

// A stream that cannot be read is an error, not an end, for every reader.
TEST(ReadLine, AFailedStreamIsAReadError) {
  TestContext t{"l1\n"};
  t.input.mark_failed();
  auto model = line_file_stdin(t.ctx);
  std::string_view line;
  EXPECT_EQ(read_line(t.ctx, *model, line), Read::kError);
  EXPECT_EQ(model->line_counter, 0);
  std::string logical;
  EXPECT_EQ(read_logical_line(t.ctx, *model, logical), Read::kError);
  EXPECT_EQ(t.err(), "tarnflux: (null): read error\ntarnflux: (null): read error\n");
}

// Logical lines from standard input: continuation marks and trailing
// blanks. Each row gives the logical lines and the line counter after each,
// then the counter when the input has run out.
TEST(ReadLogicalLine, JoinsAndTrims) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::pair<std::string, int>> logical;
    int end_counter;
  };
  std::string many_lines;
  std::string joined;
  for (int k = 0; k < 300; ++k) {
    std::string term = std::to_string(k);
    term.insert(0, 1, 'x');
    term.append(20, ' ');
    term.append("+ ");
    many_lines.append(term).append("\\\n");
    joined.append(term);
  }
  const std::vector<Case> cases = {
      {"continued line then an empty line",
       "a + \\\n\nb\n",
       {{"a + \r", 2}, {"b", 3}, {"\r", 4}},
       4},
      {"x_ at the end joins", "x_\n1\n", {{"x1", 2}, {"\r", 3}}, 3},
      {"blanks and tabs after the mark", "a\\ \t\nb\n", {{"ab", 2}, {"\r", 3}}, 3},
      {"a mark inside a line is text", "a\\b_c\n", {{"a\\b_c", 1}, {"\r", 2}}, 2},
      {"a blank line keeps its first character", "  \t\n", {{" ", 1}, {"\r", 2}}, 2},
      {"a lone mark continues", "\\\nb\n", {{"b", 2}, {"\r", 3}}, 3},
      {"three hundred continued lines are joined whole",
       many_lines + "end\n",
       {{joined + "end", 301}, {"\r", 302}},
       302},
      {"a NUL ends the physical line's text",
       std::string("ab\0cd\\\nef\n", 10),
       {{"ab", 1}, {"ef", 2}, {"\r", 3}},
       3},
      {"a continuation at the end of input is lost", "a\nb_", {{"a", 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t{c.input};
    auto file = line_file_stdin(t.ctx);
    std::string buffer;
    for (const auto& [text, counter] : c.logical) {
      ASSERT_EQ(read_logical_line(t.ctx, *file, buffer), Read::kLine);
      EXPECT_EQ(buffer, text);
      EXPECT_EQ(file->line_counter, counter);
    }
    EXPECT_EQ(read_logical_line(t.ctx, *file, buffer), Read::kEnd);
    EXPECT_EQ(file->line_counter, c.end_counter);
    EXPECT_EQ(t.err(), "");
  }
}

// The four-line model with and without a newline after its last line: what
// the store holds after loading, and the logical lines it then yields.
TEST(LineFileOpen, LoadsAndYieldsLogicalLines) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::vector<std::string> stored;
    std::vector<std::pair<std::string, int>> logical;
    int end_counter;
  };
  const std::vector<Case> cases = {
      {"ended by a newline",
       "const: n = 3   \nmax: 3 x + \\\n   4 y;\ns.t. x + y <= n_\n",
       {"const: n = 3   \r", "max: 3 x + \\\r", "   4 y;\r", "s.t. x + y <= n_\r", "\r"},
       {{"const: n = 3", 1}, {"max: 3 x +    4 y;", 3}, {"s.t. x + y <= n\r", 5}},
       5},
      {"without a final newline",
       "const: n = 3   \nmax: 3 x + \\\n   4 y;\ns.t. x + y <= n_",
       {"const: n = 3   \r", "max: 3 x + \\\r", "   4 y;\r", "s.t. x + y <= n_\r"},
       {{"const: n = 3", 1}, {"max: 3 x +    4 y;", 3}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile model("four_lines.ixm", c.bytes);
    TestContext t;
    auto file = line_file_open(t.ctx, model.path(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->stream, nullptr);
    ASSERT_TRUE(file->name.has_value());
    EXPECT_EQ(*file->name, model.path());
    EXPECT_EQ(file->line_counter, 0);
    {
      LineFile copy;
      line_file_load_text(copy, file->text);
      EXPECT_EQ(all_lines(t.ctx, copy), c.stored);
    }
    std::string buffer;
    for (const auto& [text, counter] : c.logical) {
      ASSERT_EQ(read_logical_line(t.ctx, *file, buffer), Read::kLine);
      EXPECT_EQ(buffer, text);
      EXPECT_EQ(file->line_counter, counter);
    }
    EXPECT_EQ(read_logical_line(t.ctx, *file, buffer), Read::kEnd);
    EXPECT_EQ(file->line_counter, c.end_counter);
    EXPECT_EQ(t.err(), "");
  }
}

// A name that opens but cannot be read, such as a folder, fails at opening.
TEST(LineFileOpen, AFolderIsAReadError) {
  TestContext t;
  std::string folder = testing::TempDir();
  EXPECT_EQ(line_file_open(t.ctx, folder.c_str(), "r"), nullptr);
  EXPECT_EQ(t.err(), "tarnflux: " + folder + ": read error\n");
}
