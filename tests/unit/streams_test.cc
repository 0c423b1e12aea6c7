// The buffered writer: every length of text comes out whole and in order,
// across the short copies and the buffer's end.
#include "base/streams.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnflux;

namespace {

TEST(OutputSink, TextsOfEveryLengthComeOutWhole) {
  std::string expected;
  std::string memory;
  {
    OutputSink sink(&memory);
    // Enough rounds to fill the buffer several times over, so that writes
    // also meet its end.
    for (int round = 0; round < 200; ++round) {
      for (size_t n = 0; n <= 40; ++n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
          text.push_back(static_cast<char>('a' + (i + n + round) % 26));
        sink.write(text);
        expected += text;
      }
    }
    sink.flush();
  }
  EXPECT_EQ(memory, expected);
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
