#include "base/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace tarnflux {

bool InputStream::is_terminal() const { return file_ != nullptr && isatty(fileno(file_)) == 1; }

int InputStream::get_at_start() {
  if (held_count_ < 0) {
    // Up to three bytes, as far as they match the mark; a whole mark is
    // dropped. The end is not yet marked: a byte before it comes first.
    constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
    held_count_ = 0;
    for (int expected : kMark) {
      int c = file_ != nullptr      ? getc_unlocked(file_)
              : pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++])
                                    : EOF;
      held_[held_count_++] = c;
      if (c != expected) break;
    }
    if (held_count_ == 3 && held_[2] == kMark[2]) held_count_ = 0;
  }
  if (held_next_ == held_count_) {
    started_ = true;
    return get();
  }
  int c = held_[held_next_++];
  if (c == EOF) {
    at_end_ = true;
    failed_ = file_ != nullptr && ferror(file_) != 0;
  }
  if (held_next_ == held_count_) started_ = true;
  return c;
}

OutputSink::OutputSink(FILE* file, bool owns)
    : buffer_(new char[kCapacity]), file_(file), owns_file_(owns) {
  // A file of its own, fresh from opening, has no other writer: the stream's
  // buffer would only copy the sink's once more and split its writes.
  if (owns && file != nullptr) setvbuf(file, nullptr, _IONBF, 0);
}

OutputSink::OutputSink(std::string* memory, size_t limit)
    : buffer_(new char[kCapacity]), memory_(memory), memory_limit_(limit) {}

OutputSink::~OutputSink() { close(); }

void OutputSink::empty_file() {
  empty_pending_ = false;
  if (fflush(file_) != 0) {
    fail();
    return;
  }
  // A file that is empty already, such as one just made, is not truncated:
  // a file system may take a truncation to nothing as a file rewritten in
  // place, and write all of it back when it is closed.
  struct stat status;
  if (fstat(fileno(file_), &status) == 0 && status.st_size == 0) return;
  if (ftruncate(fileno(file_), 0) != 0) fail();
}

void OutputSink::drain(bool whole) {
  // A file of its own takes whole pages while more is to come: the kernel
  // then never has a page of it in two writes, which costs it dearly.
  size_t n = whole || !owns_file_ ? used_ : used_ / kPage * kPage;
  if (n == 0) return;
  if (empty_pending_ && file_ != nullptr) empty_file();
  if (memory_ != nullptr) {
    size_t room = memory_limit_ > memory_->size() ? memory_limit_ - memory_->size() : 0;
    memory_->append(buffer_.get(), n < room ? n : room);
  } else if (file_ != nullptr && !failed_ && fwrite(buffer_.get(), 1, n, file_) != n) {
    fail();
  }
  used_ -= n;
  drained_ += n;
  memmove(buffer_.get(), buffer_.get() + n, used_);
}

void OutputSink::write_long(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kCapacity) drain();
    size_t part = std::min(text.size(), kCapacity - used_);
    text.copy(buffer_.get() + used_, part);
    used_ += part;
    text.remove_prefix(part);
  }
}

void OutputSink::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

void OutputSink::vprintf(const char* format, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(small, sizeof small, format, args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<size_t>(n)));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, again);
    write(std::string_view(big.data(), static_cast<size_t>(n)));
  }
  va_end(again);
}

bool OutputSink::flush() {
  drain(true);
  if (file_ != nullptr && !failed_ && fflush(file_) != 0) fail();
  return !failed_;
}

bool OutputSink::close() {
  flush();
  if (empty_pending_ && file_ != nullptr && !keep_) empty_file();
  if (owns_file_ && file_ != nullptr) {
    if (fclose(file_) != 0) fail();
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace tarnflux
