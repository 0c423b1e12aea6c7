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

bool same_file(const LineFile* file, const char* name) {
  struct stat info;
  return file != nullptr && file->has_identity && stat(name, &info) == 0 &&
         info.st_dev == file->device && info.st_ino == file->inode;
}

const char* display_base_name(const LineFile* file) {
  return file != nullptr && file->name ? base_name(file->name->c_str()) : "(null)";
}

namespace {

// Where the physical line from `p` ends: at a newline, at code 4 or at the
// end of the text.
const char* line_end(const char* p, const char* end) {
  const void* newline = memchr(p, '\n', static_cast<size_t>(end - p));
  const char* stop = newline != nullptr ? static_cast<const char*>(newline) : end;
  const void* code4 = memchr(p, 4, static_cast<size_t>(stop - p));
  return code4 != nullptr ? static_cast<const char*>(code4) : stop;
}

// Where the text of the physical line from `p` ends: at its line end or
// at a NUL byte, whichever comes first. Data lines are short, and a few
// bytes looked at one by one cost less than a search of the library, which
// takes over on a long line.
const char* chars_end(const char* p, const char* end) {
  // The NUL byte is a member of every set, and the text's terminator one.
  static constexpr CharSet kStops{"\n\x04"};
  size_t n = std::min<size_t>(static_cast<size_t>(end - p), 32);
  for (size_t i = 0; i < n; ++i) {
    if (kStops.contains(p[i])) return p + i;
  }
  p += n;
  if (p == end) return end;
  const char* stop = line_end(p, end);
  const void* nul = memchr(p, '\0', static_cast<size_t>(stop - p));
  return nul != nullptr ? static_cast<const char*>(nul) : stop;
}

Read read_error(Session& ctx, const LineFile& file) {
  report_plain(ctx, "%s: %s: read error\n", ctx.program_name.c_str(), display_name(&file));
  return Read::kError;
}

// A live stream's next physical line into `file.line`, as next_line gives
// it: the read that meets the end of the stream yields what came before it,
// and only the call after that reports the end.
[[gnu::noinline]] Read next_live_line(Session& ctx, LineFile& file, std::string_view& chars,
                                      bool& cut) {
  InputStream& in = *file.stream;
  if (in.at_end()) return in.failed() ? read_error(ctx, file) : Read::kEnd;
  std::string& line = file.line;
  line.clear();
  for (;;) {
    int c = in.get();
    if (c == EOF && in.failed()) return read_error(ctx, file);
    if (in.at_end() || c == '\n' || c == 4) break;
    line.push_back(static_cast<char>(c));
  }
  size_t nul = line.find('\0');
  cut = nul != std::string::npos;
  if (cut) line.resize(nul);
  ++file.line_counter;
  chars = line;
  return Read::kLine;
}

// The next physical line's characters up to its line end or its first NUL
// byte; `cut` tells the NUL byte, which takes the line end with the rest. A
// loaded file's line stays where it is; a live stream's goes to `file.line`.
inline Read next_line(Session& ctx, LineFile& file, std::string_view& chars, bool& cut) {
  if (file.stream != nullptr) return next_live_line(ctx, file, chars, cut);
  // Every newline and code 4 ends a line, and the end of the text one more:
  // the line after the last line end is the text's last.
  if (file.next > file.text.size()) return Read::kEnd;
  const char* p = file.text.data() + file.next;
  const char* end = file.text.data() + file.text.size();
  const char* stop = chars_end(p, end);
  chars = std::string_view(p, static_cast<size_t>(stop - p));
  cut = stop != end && *stop == '\0';
  if (cut) stop = line_end(stop, end);
  file.next = static_cast<size_t>(stop - file.text.data()) + 1;
  ++file.line_counter;
  return Read::kLine;
}

}  // namespace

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
  if (file.stream == nullptr) file.line.assign(chars);
  if (!cut) file.line.push_back('\r');
  line = file.line;
  return Read::kLine;
}

Read read_line_chars(Session& ctx, LineFile& file, std::string_view& chars) {
  bool cut = false;
  return next_line(ctx, file, chars, cut);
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
    size_t keep = continued ? last : std::min(last + 1, n);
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
  fclose(stream);
  if (!read) {
    read_error(ctx, *file);
    return nullptr;
  }
  line_file_load_text(*file, std::move(text));
  return file;
}

}  // namespace tarnflux
