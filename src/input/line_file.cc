/*
 * Serves input as physical and logical lines and opens files for reading or writing. A named input
 * is read to its end when opened, closed, and then served from memory; standard input stays a live
 * stream, and next_line picks between the two by whether `stream` is null. read_logical_line
 * builds on read_line and that on next_line, so they share one position and one line counter.
 * read_line reuses `file.line` at each call, while a logical line is gathered in the caller's
 * buffer.
 */
#include "input/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/char_set.h"
#include "base/diagnostics.h"
#include "base/session.h"

namespace tarnflux {

std::unique_ptr<LineFile> line_file_new(const char* name) {
  auto file = std::make_unique<LineFile>();
  if (name != nullptr) file->name = name;
  return file;
}

std::unique_ptr<LineFile> line_file_stdin(Session& ctx) {
  auto file = line_file_new(nullptr);
  file->stream = &ctx.stdin_stream;
  return file;
}

std::unique_ptr<LineFile> line_file_stdout(Session& ctx) {
  auto file = line_file_new(nullptr);
  file->out = &ctx.stdout_sink;
  return file;
}

const char* display_name(const LineFile* file) {
  return file != nullptr && file->name ? file->name->c_str() : "(null)";
}

// stat follows symbolic links, so a link to the file counts as the same file; a name that cannot
// be examined counts as different.
bool same_file(const LineFile* file, const char* name) {
  struct stat info;
  return file != nullptr && file->has_identity && stat(name, &info) == 0 &&
         info.st_dev == file->device && info.st_ino == file->inode;
}

const char* display_base_name(const LineFile* file) {
  return file != nullptr && file->name ? base_name(file->name->c_str()) : "(null)";
}

namespace {

Read read_error(Session& ctx, const LineFile& file) {
  report_plain(ctx, "%s: %s: read error\n", ctx.program_name.c_str(), display_name(&file));
  return Read::kError;
}

}  // namespace

const char* line_end(const char* p, const char* end) {
  const void* newline = memchr(p, '\n', static_cast<size_t>(end - p));
  const char* stop = newline != nullptr ? static_cast<const char*>(newline) : end;
  // Searched only up to the newline, so a code 4 in a later line is not taken for the end of this
  // one.
  const void* code4 = memchr(p, 4, static_cast<size_t>(stop - p));
  return code4 != nullptr ? static_cast<const char*>(code4) : stop;
}

const char* long_chars_end(const char* p, const char* end) {
  const char* stop = line_end(p, end);
  const void* nul = memchr(p, '\0', static_cast<size_t>(stop - p));
  return nul != nullptr ? static_cast<const char*>(nul) : stop;
}

Read next_live_line(Session& ctx, LineFile& file, std::string_view& chars, bool& cut) {
  InputStream& in = *file.stream;
  if (in.at_end()) return in.failed() ? read_error(ctx, file) : Read::kEnd;
  std::string& line = file.line;
  line.clear();
  for (;;) {
    int c = in.get();
    if (c == EOF && in.failed()) return read_error(ctx, file);
    // The end is tested before the character is stored, so "a\nb" gives "a", then "b", and the
    // next call reports the end.
    if (in.at_end() || c == '\n' || c == 4) break;
    line.push_back(static_cast<char>(c));
  }
  size_t nul = line.find('\0');
  cut = nul != std::string::npos;
  // Cut only after the whole line is consumed, so that the stream stands at the next line:
  // "ab\0cd\n" gives "ab".
  if (cut) line.resize(nul);
  ++file.line_counter;
  chars = line;
  return Read::kLine;
}

void line_file_load_text(LineFile& file, std::string text) {
  file.text = std::move(text);
  // An editor's UTF-8 byte order mark at the start is no text of the file.
  file.next = file.text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  file.stream = nullptr;
  file.line_counter = 0;
}

Read read_line(Session& ctx, LineFile& file, std::string_view& line) {
  std::string_view chars;
  bool cut = false;
  Read got = next_line(ctx, file, chars, cut);
  if (got != Read::kLine) return got;
  // A live line is in `file.line` already; a loaded one is copied, since the carriage return must
  // not go into `text`.
  if (file.stream == nullptr) file.line.assign(chars);
  if (!cut) file.line.push_back('\r');
  line = file.line;
  return Read::kLine;
}

Read read_logical_line(Session& ctx, LineFile& file, std::string& buffer) {
  buffer.clear();
  for (;;) {
    std::string_view line;
    if (Read got = read_line(ctx, file, line); got != Read::kLine) return got;
    size_t n = line.size();
    // The last character that is not a blank; the first one even if it is.
    size_t last = n > 0 ? n - 1 : 0;
    while (last > 0 && kPlainBlanks.contains(line[last])) --last;
    bool continued = n > 0 && (line[last] == '\\' || line[last] == '_');
    // The marker goes but the blanks before it stay: "ab _" keeps 3 characters. A line cut at a
    // leading NUL byte has n == 0, and the min holds `keep` at 0.
    size_t keep = continued ? last : std::min(last + 1, n);
    // Told before the append, while the buffer's size is still the offset where this line's text
    // will begin.
    if (ctx.observer != nullptr) ctx.observer->line_begins(buffer.size(), file.line_counter);
    buffer.append(line.data(), keep);
    if (!continued) return Read::kLine;
  }
}

namespace {

// Opens `name` for writing, creating it when it is missing but not yet
// emptying it.
FILE* open_for_writing(const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Unlike fopen, fdopen does not truncate for "w", so the old contents survive.
  FILE* stream = fdopen(fd, "w");
  if (stream == nullptr) close(fd);
  return stream;
}

// Reads the whole stream into `text`; false after a read error.
bool read_whole(FILE* stream, size_t size_hint, std::string& text) {
  // One more byte than the size, so that a file read whole meets its end
  // without a second allocation.
  text.resize(size_hint + 1);
  size_t used = 0;
  for (;;) {
    // The size starts at 1 or more, so doubling makes room even when the hint was 0, as for a
    // pipe.
    if (used == text.size()) text.resize(text.size() * 2);
    used += fread(text.data() + used, 1, text.size() - used, stream);
    if (used < text.size()) {
      if (ferror(stream)) return false;
      if (feof(stream)) break;
    }
  }
  text.resize(used);
  return true;
}

}  // namespace

std::unique_ptr<LineFile> line_file_open(Session& ctx, const char* name, const char* mode) {
  auto file = line_file_new(name);
  bool reading = mode[0] == 'r';
  FILE* stream = reading ? fopen(name, "r") : open_for_writing(name);
  if (stream == nullptr) {
    report_plain(ctx, reading ? "%s: %s: file not found\n" : "%s: %s: file could not be opened\n",
                 ctx.program_name.c_str(), name);
    return nullptr;
  }
  struct stat info;
  bool regular = false;
  size_t size_hint = 0;
  // Asked of the open descriptor, not of the name, so the identity is that of the file really
  // opened.
  if (fstat(fileno(stream), &info) == 0) {
    file->has_identity = true;
    file->device = info.st_dev;
    file->inode = info.st_ino;
    regular = S_ISREG(info.st_mode);
    if (regular && info.st_size > 0) size_hint = static_cast<size_t>(info.st_size);
  }
  if (!reading) {
    file->owned_out = std::make_unique<OutputSink>(stream, true);
    file->out = file->owned_out.get();
    // Emptied only when the first lp text reaches it or the run ends, so
    // that a run that refuses to read this file as data leaves it whole.
    if (regular) file->out->empty_file_on_first_write();
    return file;
  }
  std::string text;
  bool read = read_whole(stream, size_hint, text);
  // Closed before the result is looked at, so that the error path leaves no stream open.
  fclose(stream);
  if (!read) {
    read_error(ctx, *file);
    return nullptr;
  }
  line_file_load_text(*file, std::move(text));
  return file;
}

}  // namespace tarnflux
