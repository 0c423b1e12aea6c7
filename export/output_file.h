// The written file: a temporary file beside the target, renamed over it
// only when everything was written, so that a failed run leaves a named
// output as it was. A target that is a link is the file it names; a target
// that is no regular file (a device, a pipe) and standard output get a
// temporary file of their own that is copied into them at the end.
#pragma once

#include <optional>
#include <string>

namespace tarnflux_export {

class OutputFile {
 public:
  // Makes the temporary file for `target` ("" or "-" for standard output);
  // nothing, after a message, when it cannot be made.
  static std::optional<OutputFile> open(const std::string& target);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless it was committed

  // Where the writer writes.
  const std::string& path() const { return temporary_; }
  // The name that messages use for the output.
  std::string shown_name() const;
  // Renames the temporary file over the target, or copies it to standard
  // output; false, after a message, when that fails.
  bool commit();

 private:
  OutputFile(std::string target, std::string renamed, std::string temporary)
      : target_(std::move(target)),
        renamed_(std::move(renamed)),
        temporary_(std::move(temporary)) {}
  std::string target_;     // as named; empty for standard output
  std::string renamed_;    // the file that the temporary one replaces; empty: copied
  std::string temporary_;  // empty once committed or moved from
};

}  // namespace tarnflux_export
