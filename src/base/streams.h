// Byte streams of a run: one reader of input and buffered writers of output,
// each on a C stream or on memory, so that a whole run can happen in-process.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tarnflux {

// Reads bytes one at a time, like getc. Standard input is one InputStream
// shared by every reader of it, so they take its lines in turn. A UTF-8 byte
// order mark at the very start is skipped, whichever reader comes first.
class InputStream {
 public:
  explicit InputStream(FILE* file) : file_(file) {}
  explicit InputStream(std::string text) : text_(std::move(text)) {}

  // The next byte (0-255), or EOF at the end or after a read error. The
  // end-of-file indicator is set by the read that meets either.
  int get() {
    if (failed_) return EOF;
    if (!started_) return get_at_start();
    if (file_ != nullptr) {
      int c = getc_unlocked(file_);
      if (c == EOF) {
        at_end_ = true;
        failed_ = ferror(file_) != 0;
      }
      return c;
    }
    if (pos_ < text_.size()) return static_cast<unsigned char>(text_[pos_++]);
    at_end_ = true;
    return EOF;
  }
  bool at_end() const { return at_end_; }
  // True once a read has failed: the input ended in an error, not at its end.
  bool failed() const { return failed_; }
  // A stream that cannot be read at all (a closed descriptor).
  void mark_failed() { at_end_ = failed_ = true; }
  // True when a person may be typing the input: a terminal.
  bool is_terminal() const;

 private:
  // get() until the bytes that may be a byte order mark are handed out.
  int get_at_start();

  FILE* file_ = nullptr;
  std::string text_;
  size_t pos_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool started_ = false;  // the start has been looked at and handed out
  int held_[3] = {};      // bytes read at the start that are no mark
  int held_count_ = -1;   // how many; -1 before the start is read
  int held_next_ = 0;
};

// Copies n bytes; the short copies of names and numbers take a few moves
// instead of a call.
[[gnu::always_inline]] inline void copy_bytes(char* out, const char* in, size_t n) {
  if (n > 16) {
    memcpy(out, in, n);
  } else if (n >= 8) {
    memcpy(out, in, 8);
    memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    memcpy(out, in, 4);
    memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

// A buffered writer with a sticky error flag, checked once when the run ends.
class OutputSink {
 public:
  // Writes to `file`; closes it when `owns` is set.
  explicit OutputSink(FILE* file, bool owns = false);
  // Collects the output in memory; bytes beyond `limit` are counted, not kept.
  explicit OutputSink(std::string* memory, size_t limit = SIZE_MAX);
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void put(char c) {
    if (used_ == kCapacity) drain();
    buffer_[used_++] = c;
  }
  void write(std::string_view text) {
    if (text.size() > kCapacity - used_) {
      write_long(text);
      return;
    }
    copy_bytes(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  // The buffer's size, and the room for `n` bytes (at most kRoom) at its
  // end, to be written in place and then taken in with `commit`.
  static constexpr size_t kCapacity = 1 << 18;
  static constexpr size_t kRoom = 1 << 12;
  char* room(size_t n) {
    if (n > kCapacity - used_) drain();
    return buffer_.get() + used_;
  }
  void commit(size_t n) { used_ += n; }
  // The count of every byte written so far, and the bytes written since
  // such a count `mark`, where they are all still in the buffer (else a
  // view without data).
  uint64_t written() const { return drained_ + used_; }
  std::string_view since(uint64_t mark) const {
    if (mark < drained_) return {};
    return {buffer_.get() + (mark - drained_), static_cast<size_t>(written() - mark)};
  }
  // Formats as printf does; for the rare paths (diagnostics, listings).
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vprintf(const char* format, va_list args);

  // The file is emptied just before the first byte reaches it, or when the
  // sink closes, whichever comes first; `keep_file` then leaves it as it
  // was, as long as nothing has been written to it.
  void empty_file_on_first_write() { empty_pending_ = true; }
  void keep_file() { keep_ = true; }

  // From the first failed write on, `*work` is 0: the steps left to a
  // translation that can no longer be written, which then ends at once.
  void end_work_on_failure(int64_t* work) {
    work_on_failure_ = work;
    if (failed_) *work = 0;
  }

  // Writes out what is buffered; false once any write has failed.
  bool flush();
  bool failed() const { return failed_; }
  // Flushes, and closes a file of its own; false once any write has failed.
  bool close();

 private:
  static constexpr size_t kPage = 1 << 12;
  static_assert(kCapacity - kRoom >= kPage);  // a full buffer holds a page to write
  // Writes out the buffer, or, with `whole` unset, as much of it as suits.
  void drain(bool whole = false);
  void write_long(std::string_view text);
  void empty_file();
  void fail() {
    failed_ = true;
    if (work_on_failure_ != nullptr) *work_on_failure_ = 0;
  }

  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t drained_ = 0;  // bytes no longer in the buffer
  FILE* file_ = nullptr;
  bool owns_file_ = false;
  std::string* memory_ = nullptr;
  size_t memory_limit_ = 0;
  bool failed_ = false;
  bool empty_pending_ = false;
  bool keep_ = false;
  int64_t* work_on_failure_ = nullptr;
};

}  // namespace tarnflux
