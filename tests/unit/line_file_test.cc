#include "input/line_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_context.h"

using namespace std::literals;

namespace {

// Reads every line that `file` still has with a buffer of `length` bytes.
std::vector<std::string> all_lines(Context& ctx, LineFile& file, int length) {
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(length));
  while (char* line = read_line(ctx, file, buffer.data(), length)) {
    EXPECT_EQ(line, buffer.data());
    lines.emplace_back(line);
  }
  return lines;
}

// A file of the given bytes that is removed when the test ends.
class TempFile {
 public:
  TempFile(const std::string& stem, std::string_view bytes)
      : path_(testing::TempDir() + "tarnflux_" + std::to_string(getpid()) + "_" + stem) {
    FILE* f = fopen(path_.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
  }
  ~TempFile() { remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace

// A live stream hands out one line per call, each ended by a carriage
// return; a line that does not fit the buffer is cut with a warning.
TEST(ReadLine, LiveStream) {
  struct Case {
    const char* what;
    std::string_view input;
    int length;
    std::vector<std::string> lines;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"last line without newline", "ab\ncd", kLineBufferSize, {"ab\r", "cd\r"}, ""},
      {"final newline leaves a line end alone", "ab\n", kLineBufferSize, {"ab\r", "\r"}, ""},
      {"empty stream is one line", "", kLineBufferSize, {"\r"}, ""},
      {"code 4 ends a line, not the input", "a\x04" "b\n", kLineBufferSize, {"a\r", "b\r", "\r"}, ""},
      {"length - 2 characters fit", "abcd\n", 6, {"abcd\r", "\r"}, ""},
      {"one more is cut and lost, its line end follows",
       "abcde\n", 6, {"abcd", "\r", "\r"}, "tarnflux: (null): 0: too long input line\n"},
      {"the rest of a long line is a line of its own, the count before it",
       "x\nabcdefgh\n", 6, {"x\r", "abcd", "fgh\r", "\r"}, "tarnflux: (null): 1: too long input line\n"},
      {"every cut piece is warned about",
       "abcdefghijklm", 6, {"abcd", "fghi", "klm\r"},
       "tarnflux: (null): 0: too long input line\ntarnflux: (null): 1: too long input line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t{std::string(c.input)};
    auto file = line_file_stdin(t.ctx);
    EXPECT_EQ(all_lines(t.ctx, *file, c.length), c.lines);
    EXPECT_EQ(file->line_counter, static_cast<int>(c.lines.size()));
    // Past the end nothing more comes and nothing more is counted.
    std::vector<char> buffer(static_cast<size_t>(c.length));
    EXPECT_EQ(read_line(t.ctx, *file, buffer.data(), c.length), nullptr);
    EXPECT_EQ(file->line_counter, static_cast<int>(c.lines.size()));
    EXPECT_EQ(t.err(), c.err);
  }
}

TEST(ReadLine, LoadedFileHandsOutItsStoreOnce) {
  TestContext t;
  LineFile file;
  file.capacity = kStoreCapacity;
  file.lines = {"const: n = 3\r", "\r"};
  file.line_count = 2;
  EXPECT_EQ(all_lines(t.ctx, file, kLineBufferSize), file.lines);
  EXPECT_EQ(file.line_counter, 2);
  char buffer[kLineBufferSize];
  EXPECT_EQ(read_line(t.ctx, file, buffer, sizeof buffer), nullptr);
  EXPECT_EQ(file.line_counter, 2);
}

// Two readers of standard input take its lines in turn, each counting its own.
TEST(ReadLine, TwoReadersShareStandardInput) {
  TestContext t{"l1\nl2\nl3\nl4\n"};
  auto model = line_file_stdin(t.ctx);
  auto data = line_file_stdin(t.ctx);
  char buffer[kLineBufferSize];
  const std::vector<std::pair<LineFile*, std::string>> turns = {
      {model.get(), "l1\r"}, {data.get(), "l2\r"}, {model.get(), "l3\r"},
      {data.get(), "l4\r"},  {model.get(), "\r"},
  };
  for (const auto& [reader, want] : turns) {
    const char* line = read_line(t.ctx, *reader, buffer, sizeof buffer);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(model->line_counter, 3);
  EXPECT_EQ(data->line_counter, 2);
  // Once the stream has ended, neither reader gets another line.
  EXPECT_EQ(read_line(t.ctx, *data, buffer, sizeof buffer), nullptr);
  EXPECT_EQ(read_line(t.ctx, *model, buffer, sizeof buffer), nullptr);
  EXPECT_EQ(model->line_counter, 3);
  EXPECT_EQ(data->line_counter, 2);
}

// Logical lines from standard input: continuation marks, trailing blanks,
// the size limit. Each row gives the logical lines and the line counter
// after each, then the counter when the input has run out.
TEST(ReadLogicalLine, JoinsAndTrims) {
  struct Case {
    const char* what;
    std::string_view input;
    int size;
    std::vector<std::pair<std::string, int>> logical;
    int end_counter;
  };
  const std::vector<Case> cases = {
      {"continued line then an empty line", "a + \\\n\nb\n", kLogicalLineSize,
       {{"a + \r", 2}, {"b", 3}, {"\r", 4}}, 4},
      {"x_ at the end joins", "x_\n1\n", kLogicalLineSize, {{"x1", 2}, {"\r", 3}}, 3},
      {"blanks and tabs after the mark", "a\\ \t\nb\n", kLogicalLineSize, {{"ab", 2}, {"\r", 3}}, 3},
      {"a mark inside a line is text", "a\\b_c\n", kLogicalLineSize, {{"a\\b_c", 1}, {"\r", 2}}, 2},
      {"a blank line keeps its first character", "  \t\n", kLogicalLineSize, {{" ", 1}, {"\r", 2}}, 2},
      {"a lone mark continues", "\\\nb\n", kLogicalLineSize, {{"b", 2}, {"\r", 3}}, 3},
      {"a cut line stays cut and its continuation is still read",
       "abcde\\\nfghij\\\nkl\nm\n", 8, {{"abcdefg", 3}, {"m", 4}, {"\r", 5}}, 5},
      {"a NUL ends the physical line's text", "ab\0cd\\\nef\n"sv, kLogicalLineSize,
       {{"ab", 1}, {"ef", 2}, {"\r", 3}}, 3},
      {"a continuation at the end of input is lost", "a\nb_", kLogicalLineSize, {{"a", 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext t{std::string(c.input)};
    auto file = line_file_stdin(t.ctx);
    std::vector<char> buffer(static_cast<size_t>(c.size));
    for (const auto& [text, counter] : c.logical) {
      const char* line = read_logical_line(t.ctx, *file, buffer.data(), c.size);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line, text);
      EXPECT_EQ(file->line_counter, counter);
    }
    EXPECT_EQ(read_logical_line(t.ctx, *file, buffer.data(), c.size), nullptr);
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
    EXPECT_EQ(file->capacity, kStoreCapacity);
    EXPECT_EQ(file->line_count, static_cast<int>(c.stored.size()));
    EXPECT_EQ(file->line_counter, 0);
    ASSERT_LE(static_cast<size_t>(file->line_count), file->lines.size());
    EXPECT_EQ(std::vector<std::string>(file->lines.begin(), file->lines.begin() + file->line_count),
              c.stored);
    char buffer[kLogicalLineSize];
    for (const auto& [text, counter] : c.logical) {
      const char* line = read_logical_line(t.ctx, *file, buffer, sizeof buffer);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line, text);
      EXPECT_EQ(file->line_counter, counter);
    }
    EXPECT_EQ(read_logical_line(t.ctx, *file, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(file->line_counter, c.end_counter);
    EXPECT_EQ(t.err(), "");
  }
}

TEST(BaseName, LastPartAfterEitherSeparator) {
  struct Case {
    const char* path;
    size_t offset;  // where the base name starts within the path
  };
  const std::vector<Case> cases = {
      {"models/transport.ixm", 7}, {"d:\\work\\m.ixm", 8}, {"m.ixm", 0},
      {"dir/", 4},                 {"a\\b/c.ixm", 4},      {"a/b\\c.ixm", 4},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The result points into the path itself.
    EXPECT_EQ(base_name(c.path), c.path + c.offset);
  }
  EXPECT_EQ(base_name(nullptr), nullptr);
}
