// Files that a test writes for the program to read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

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
