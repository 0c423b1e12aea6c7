// The buffered writer: every length of text comes out whole and in order,
// across the short copies and the buffer's end.
#include "base/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnflux;

namespace {

// Texts of every length, through each way into the buffer, enough of them
// to fill it several times over, so that writes also meet its end.
std::string write_texts(OutputSink& sink) {
  std::string expected;
  for (int round = 0; round < 400; ++round) {
    for (size_t n = 0; n <= 40; ++n) {
      std::string text;
      for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + (i + n + round) % 26));
      if (n % 3 == 0) {
        sink.write(text);
      } else if (n % 3 == 1) {
        for (char c : text) sink.put(c);
      } else {
        text.copy(sink.room(text.size()), text.size());
        sink.commit(text.size());
      }
      expected += text;
    }
  }
  return expected;
}

TEST(OutputSink, TextsOfEveryLengthComeOutWhole) {
  std::string memory;
  std::string expected;
  {
    OutputSink sink(&memory);
    expected = write_texts(sink);
    EXPECT_TRUE(sink.flush());
  }
  EXPECT_EQ(memory, expected);
}

// The bytes since a mark are at hand exactly while none of them has left
// the buffer, and they are the bytes written since.
TEST(OutputSink, TheBytesSinceAMarkAreThoseWrittenWhileBuffered) {
  std::string memory;
  OutputSink sink(&memory);
  std::string expected;
  std::vector<uint64_t> marks;
  for (size_t round = 0; round < 3000; ++round) {
    marks.push_back(sink.written());
    std::string text(round % 97, static_cast<char>('a' + round % 26));
    text.copy(sink.room(text.size()), text.size());
    sink.commit(text.size());
    expected += text;
    ASSERT_EQ(sink.written(), expected.size());
    for (size_t back = 1; back <= 3 && back <= marks.size(); ++back) {
      const uint64_t mark = marks[marks.size() - back];
      const std::string_view since = sink.since(mark);
      // A sink in memory drains the whole buffer into it.
      ASSERT_EQ(since.data() != nullptr, mark >= memory.size()) << round;
      if (since.data() != nullptr) {
        EXPECT_EQ(since, std::string_view(expected).substr(mark));
      }
    }
  }
}

// A file of the sink's own is written in whole pages while more is to
// come; what is left of a page goes at the end.
TEST(OutputSink, AFileOfItsOwnGetsEveryByteInOrder) {
  char name[] = "/tmp/tarnflux-sink-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    OutputSink sink(fdopen(fd, "w"), true);
    expected = write_texts(sink);
    EXPECT_TRUE(sink.close());
  }
  std::string written;
  FILE* in = fopen(name, "r");
  ASSERT_NE(in, nullptr);
  for (int c; (c = getc(in)) != EOF;) written.push_back(static_cast<char>(c));
  fclose(in);
  remove(name);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(CopyBytes, CopiesExactlyTheBytesAsked) {
  for (size_t n = 0; n <= 40; ++n) {
    char in[64];
    char out[64];
    for (size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<char>('A' + i % 50);
    memset(out, '.', sizeof out);
    copy_bytes(out, in, n);
    EXPECT_EQ(std::string(out, n), std::string(in, n)) << n;
    EXPECT_EQ(std::string(out + n, sizeof out - n), std::string(sizeof out - n, '.')) << n;
  }
}

}  // namespace

namespace {

// Reads the whole stream, noting where the end was first seen.
std::string read_all(InputStream& in, size_t& end_seen_after) {
  std::string bytes;
  end_seen_after = SIZE_MAX;
  for (int c; (c = in.get()) != EOF;) {
    EXPECT_FALSE(in.at_end()) << "the end marked before byte " << bytes.size();
    bytes.push_back(static_cast<char>(c));
  }
  if (in.at_end()) end_seen_after = bytes.size();
  return bytes;
}

}  // namespace

// A whole byte order mark at the start is skipped; the start of one, or a
// mark further on, is text, handed out byte by byte before the end is marked.
TEST(InputStream, SkipsAByteOrderMarkOnlyWholeAndAtTheStart) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "a\n",
       "a\n"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\xEF", "\xEF"},
      {"\xEFx\xBB\xBF", "\xEFx\xBB\xBF"},
      {"\xEF\xBBx", "\xEF\xBBx"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"", ""},
      {"ab", "ab"},
  };
  for (const Case& c : cases) {
    InputStream memory(c.in);
    size_t end_after;
    EXPECT_EQ(read_all(memory, end_after), c.out) << c.in;
    EXPECT_EQ(end_after, c.out.size()) << c.in;
    // The same through a C stream, which cannot take bytes back.
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    fwrite(c.in.data(), 1, c.in.size(), file);
    rewind(file);
    InputStream stream(file);
    EXPECT_EQ(read_all(stream, end_after), c.out) << c.in;
    EXPECT_EQ(end_after, c.out.size()) << c.in;
    EXPECT_FALSE(stream.failed());
    fclose(file);
  }
}
