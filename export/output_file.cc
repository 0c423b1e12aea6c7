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

bool copy_to_stdout(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    if (std::fwrite(buffer.data(), 1, n, stdout) != n) {
      ok = false;
      break;
    }
  }
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  return std::fflush(stdout) == 0 && ok;
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const std::string& target) {
  std::string named = target == "-" ? "" : target;
  std::string pattern;
  if (named.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnflux-export-XXXXXX";
  } else {
    std::size_t slash = named.rfind('/');
    std::string base = slash == std::string::npos ? named : named.substr(slash + 1);
    pattern = folder_of(named) + "/." + base + ".XXXXXX";
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    report("cannot write " +
           (named.empty() ? std::string("a temporary file in ") + pattern : named) + ": " +
           std::strerror(errno));
    return std::nullopt;
  }
  if (!named.empty()) fchmod(fd, mode_for(named));
  close(fd);
  return OutputFile(named, name.data());
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

std::string OutputFile::shown_name() const { return target_.empty() ? "standard output" : target_; }

bool OutputFile::commit() {
  if (target_.empty()) {
    bool ok = copy_to_stdout(temporary_);
    if (!ok) report("cannot write standard output: " + std::string(std::strerror(errno)));
    return ok;  // the destructor removes the temporary file
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    report("cannot write " + target_ + ": " + std::strerror(errno));
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace tarnflux_export
