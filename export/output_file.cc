#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "messages.h"

namespace tarnflux_export {
namespace {

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets from the umask, or the target's own mode when it
// exists, so that renaming over it changes nothing but its contents.
mode_t mode_for(const std::string& target) {
  struct stat status;
  if (stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Copies the open file `in` into `target` (standard output when empty) and
// closes it.
bool copy_file(std::FILE* in, const std::string& target) {
  if (!in) return false;
  std::FILE* out = target.empty() ? stdout : std::fopen(target.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    if (std::fwrite(buffer.data(), 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  ok = (target.empty() ? std::fflush(out) : std::fclose(out)) == 0 && ok;
  return ok;
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const std::string& target) {
  std::string named = target == "-" ? "" : target;
  // A regular file (through any links) is replaced; anything else is
  // written into at the end.
  std::string renamed;
  struct stat status;
  if (!named.empty()) {
    if (stat(named.c_str(), &status) != 0) {
      struct stat link;
      if (lstat(named.c_str(), &link) != 0) renamed = named;  // a new file
    } else if (S_ISREG(status.st_mode)) {
      char* real = realpath(named.c_str(), nullptr);
      renamed = real ? real : named;
      std::free(real);
    }
  }
  std::string pattern;
  if (renamed.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnflux-export-XXXXXX";
  } else {
    std::size_t slash = renamed.rfind('/');
    std::string base = slash == std::string::npos ? renamed : renamed.substr(slash + 1);
    pattern = folder_of(renamed) + "/." + base + ".XXXXXX";
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    report("cannot write " +
           (renamed.empty() ? std::string("a temporary file in ") + pattern : named) + ": " +
           std::strerror(errno));
    return std::nullopt;
  }
  if (!renamed.empty()) fchmod(fd, mode_for(renamed));
  close(fd);
  return OutputFile(named, renamed, name.data());
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      renamed_(std::move(other.renamed_)),
      temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

std::string OutputFile::shown_name() const { return target_.empty() ? "standard output" : target_; }

bool OutputFile::commit() {
  if (renamed_.empty()) {
    // The temporary file is removed before the copy, which a closed pipe
    // can end with the process.
    std::FILE* in = std::fopen(temporary_.c_str(), "rb");
    std::remove(temporary_.c_str());
    temporary_.clear();
    if (copy_file(in, target_)) return true;
    report("cannot write " + shown_name() + ": " + std::strerror(errno));
    return false;
  }
  if (std::rename(temporary_.c_str(), renamed_.c_str()) != 0) {
    report("cannot write " + target_ + ": " + std::strerror(errno));
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace tarnflux_export
