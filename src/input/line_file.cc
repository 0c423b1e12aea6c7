#include "input/line_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "driver/context.h"
#include "input/diagnostics.h"

std::unique_ptr<LineFile> line_file_new(const char* name) {
  auto file = std::make_unique<LineFile>();
  if (name != nullptr) file->name = name;
  return file;
}

std::unique_ptr<LineFile> line_file_stdin(Context& ctx) {
  auto file = line_file_new(nullptr);
  file->stream = &ctx.stdin_stream;
  return file;
}

std::unique_ptr<LineFile> line_file_stdout(Context& ctx) {
  auto file = line_file_new(nullptr);
  file->out = &ctx.stdout_sink;
  return file;
}

const char* base_name(const char* path) {
  if (path == nullptr) return nullptr;
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

const char* display_name(const LineFile* file) {
  return file != nullptr && file->name ? file->name->c_str() : "(null)";
}

const char* display_base_name(const LineFile* file) {
  return file != nullptr && file->name ? base_name(file->name->c_str()) : "(null)";
}

char* read_line(Context& ctx, LineFile& file, char* buffer, int length) {
  if (file.stream == nullptr) {
    if (file.line_counter >= file.line_count) return nullptr;
    const std::string& line = file.lines[static_cast<size_t>(file.line_counter)];
    size_t n = std::min(line.size(), static_cast<size_t>(length - 1));
    memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
    ++file.line_counter;
    return buffer;
  }
  InputStream& in = *file.stream;
  if (in.at_end()) return nullptr;
  for (int i = 0;; ++i) {
    int c = in.get();
    buffer[i] = static_cast<char>(c);
    if (in.at_end() || c == '\n' || c == 4) {
      buffer[i] = '\r';
      buffer[i + 1] = '\0';
      ++file.line_counter;
      return buffer;
    }
    if (i < length - 2) continue;
    // The line does not fit: its first length - 2 characters make a line,
    // the character just read is lost, the rest stays for the next call.
    report_plain(ctx, "%s: %s: %i: too long input line\n", ctx.program_name.c_str(),
                 display_base_name(&file), file.line_counter);
    buffer[length - 2] = '\0';
    ++file.line_counter;
    return buffer;
  }
}

char* read_logical_line(Context& ctx, LineFile& file, char* buffer, int size) {
  size_t used = 0;
  buffer[0] = '\0';
  char line[kLineBufferSize];
  for (;;) {
    if (read_line(ctx, file, line, sizeof line) == nullptr) return nullptr;
    size_t n = strlen(line);
    // The last character that is not a blank; the first one even if it is.
    size_t last = n > 0 ? n - 1 : 0;
    while (last > 0 && strchr(" \t\r\n", line[last]) != nullptr) --last;
    bool continued = n > 0 && (line[last] == '\\' || line[last] == '_');
    size_t keep = continued ? last : std::min(last + 1, n);
    size_t room = static_cast<size_t>(size) - 1 - used;
    keep = std::min(keep, room);
    memcpy(buffer + used, line, keep);
    used += keep;
    buffer[used] = '\0';
    if (!continued) return buffer;
  }
}

std::unique_ptr<LineFile> line_file_open(Context& ctx, const char* name, const char* mode) {
  auto file = line_file_new(name);
  bool reading = mode[0] == 'r';
  FILE* stream = fopen(name, reading ? "r" : "w");
  if (stream == nullptr) {
    report_plain(ctx, reading ? "%s: %s: file not found\n" : "%s: %s: file could not be opened\n",
                 ctx.program_name.c_str(), name);
    return nullptr;
  }
  if (!reading) {
    file->owned_out = std::make_unique<OutputSink>(stream, true);
    file->out = file->owned_out.get();
    return file;
  }
  struct stat info;
  if (fstat(fileno(stream), &info) == 0) {
    file->has_identity = true;
    file->device = info.st_dev;
    file->inode = info.st_ino;
  }
  file->capacity = kStoreCapacity;
  InputStream in(stream);
  file->stream = &in;
  char line[kLineBufferSize];
  bool fits = true;
  while (read_line(ctx, *file, line, sizeof line) != nullptr) {
    if (file->line_counter > file->capacity) {
      report_plain(ctx, "%s:%s too big file, sorry\n", ctx.program_name.c_str(), name);
      fits = false;
      break;
    }
    file->lines.emplace_back(line);
  }
  fclose(stream);
  if (!fits) return nullptr;
  file->stream = nullptr;
  file->line_count = file->line_counter;
  file->line_counter = 0;
  return file;
}
