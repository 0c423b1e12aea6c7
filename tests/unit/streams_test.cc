// The buffered writer: every length of text comes out whole and in order,
// across the short copies and the buffer's end.
#include "base/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
