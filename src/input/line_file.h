// Line files: a text file read whole into memory, a live stream read line
// by line, or an output; physical and logical lines. Lines, logical lines
// and files have no fixed size.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/char_set.h"
#include "base/streams.h"

namespace tarnflux {

struct Session;

struct LineFile {
  InputStream* stream = nullptr;          // a live stream; null for a loaded file
  OutputSink* out = nullptr;              // an output: where the lp model goes
  std::unique_ptr<OutputSink> owned_out;  // the sink of a file opened for writing
  std::optional<std::string> name;        // as passed; none for standard streams
  long line_counter = 0;                  // lines handed out so far: the current line's number
  std::string text;                       // a loaded file's bytes, as read
  size_t next = 0;            // where the next line of `text` begins; past its end: none
  std::string line;           // the line handed out last, as a copy
  bool has_identity = false;  // device and inode of a named file
  dev_t device = 0;
  ino_t inode = 0;
};

// What a read gave: a line, the end of the input, or a read error (reported).
enum class Read { kLine, kEnd, kError };

std::unique_ptr<LineFile> line_file_new(const char* name);
std::unique_ptr<LineFile> line_file_stdin(Session& ctx);
std::unique_ptr<LineFile> line_file_stdout(Session& ctx);

// Mode "r" loads the file whole; any other mode creates or empties it for
// writing. Null after a message on failure.
std::unique_ptr<LineFile> line_file_open(Session& ctx, const char* name, const char* mode);

// A file's bytes as a loaded file, its lines handed out from memory; a byte
// order mark at its start is skipped.
void line_file_load_text(LineFile& file, std::string text);

// The next physical line, its line end turned into one carriage return; a
// NUL byte ends its text (the line end goes with it). `line` stays valid,
// and NUL-terminated, until the next read of the file.
Read read_line(Session& ctx, LineFile& file, std::string_view& line);

// Where the physical line from `p` ends: at a newline, at code 4 or at the
// end of the text.
const char* line_end(const char* p, const char* end);

// chars_end past the bytes it looks at one by one.
const char* long_chars_end(const char* p, const char* end);

// Where the text of the physical line from `p` ends: at its line end or
// at a NUL byte, whichever comes first; `end` is the text's terminator.
// Data lines are short, and a few bytes looked at one by one cost less than
// a search of the library, which takes over on a long line.
inline const char* chars_end(const char* p, const char* end) {
  // The NUL byte is a member of every set: the terminator stops the look
  // at the end of the text, which needs no test of its own.
  static constexpr CharSet kStops{"\n\x04"};
  assert(p <= end && *end == '\0');
  for (size_t i = 0; i < 32; ++i) {
    if (kStops.contains(p[i])) return p + i;
  }
  return long_chars_end(p + 32, end);
}

// A live stream's next physical line into `file.line`, as next_line gives
// it: the read that meets the end of the stream yields what came before it,
// and only the call after that reports the end.
[[gnu::noinline]] Read next_live_line(Session& ctx, LineFile& file, std::string_view& chars,
                                      bool& cut);

// The next physical line's characters up to its line end or its first NUL
// byte; `cut` tells the NUL byte, which takes the line end with the rest. A
// loaded file's line stays where it is; a live stream's goes to `file.line`.
// Inline: a data file's every value comes this way.
inline Read next_line(Session& ctx, LineFile& file, std::string_view& chars, bool& cut) {
  if (file.stream != nullptr) [[unlikely]] {
    // Through locals of its own, so that the caller's stay in registers.
    std::string_view live_chars;
    bool live_cut = false;
    Read got = next_live_line(ctx, file, live_chars, live_cut);
    chars = live_chars;
    cut = live_cut;
    return got;
  }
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

// The same line where it stands, without the carriage return: a loaded
// file's line is a view into its text, copied nowhere. What follows the view
// is no terminator but the line end and the next line, so a scan of it is
// bounded by its size. `chars` holds no NUL byte and stays valid until the
// next read of the file.
inline Read read_line_chars(Session& ctx, LineFile& file, std::string_view& chars) {
  bool cut = false;
  return next_line(ctx, file, chars, cut);
}

// The next statement line into `buffer`: physical lines ending in '\' or '_'
// joined, trailing blanks dropped. kEnd at the end of the input: the
// characters gathered from continued lines are then dropped.
Read read_logical_line(Session& ctx, LineFile& file, std::string& buffer);

// True when `name` names the very file that `file` was opened on (same
// device and inode), whatever the spelling.
bool same_file(const LineFile* file, const char* name);

// The file's name as passed, or its base name, for messages: "(null)" for
// the standard streams, which have none.
const char* display_name(const LineFile* file);
const char* display_base_name(const LineFile* file);

}  // namespace tarnflux
