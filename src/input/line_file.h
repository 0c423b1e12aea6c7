// Line files: a text file read whole into a store of lines, a live stream
// read line by line, or an output; physical and logical lines.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/streams.h"

struct Context;

inline constexpr int kLineBufferSize = 2049;     // every caller of read_line
inline constexpr int kLogicalLineSize = 10240;   // at most 10239 characters
inline constexpr int kStoreCapacity = 10000;     // lines of a loaded file

struct LineFile {
  InputStream* stream = nullptr;  // a live stream; null for a loaded file
  OutputSink* out = nullptr;      // an output: where the lp model goes
  std::unique_ptr<OutputSink> owned_out;  // the sink of a file opened for writing
  std::optional<std::string> name;        // as passed; none for standard streams
  int line_counter = 0;  // lines handed out so far: the current line's number
  int capacity = 0;      // kStoreCapacity for a loaded file
  int line_count = 0;    // lines held in `lines`
  std::vector<std::string> lines;  // each ends with its carriage return
  bool has_identity = false;       // device and inode of a loaded file
  dev_t device = 0;
  ino_t inode = 0;
};

std::unique_ptr<LineFile> line_file_new(const char* name);
std::unique_ptr<LineFile> line_file_stdin(Context& ctx);
std::unique_ptr<LineFile> line_file_stdout(Context& ctx);

// Mode "r" loads the file whole (at most kStoreCapacity lines); any other mode
// creates or empties it for writing. Null after a message on failure.
std::unique_ptr<LineFile> line_file_open(Context& ctx, const char* name, const char* mode);

// The next physical line, its line end turned into one carriage return; a line
// longer than length - 2 is cut with a warning. Null when no line is left.
char* read_line(Context& ctx, LineFile& file, char* buffer, int length);

// The next statement line: physical lines ending in '\' or '_' joined, trailing
// blanks dropped, at most size - 1 characters. Null at the end of the input.
char* read_logical_line(Context& ctx, LineFile& file, char* buffer, int size);

// The part of `path` after its last '/' or '\'; null for null.
const char* base_name(const char* path);

// The file's name as passed, or its base name, for messages: "(null)" for
// the standard streams, which have none.
const char* display_name(const LineFile* file);
const char* display_base_name(const LineFile* file);
