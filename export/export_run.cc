/*
 * Takes one export from arguments to exit status, in an order that puts every refusal before the
 * output is opened. The reader's Problem is checked against the chosen format and then handed to
 * one of two writers, which receive only a path. The status of a finished export rests on
 * commit().
 */
#include "export_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "command_line.h"
#include "cplex_lp_writer.h"
#include "lp_reader.h"
#include "messages.h"
#include "mps_writer.h"
#include "output_file.h"
#include "target_format.h"

namespace tarnflux_export {
namespace {

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// True when both name one existing file, whatever the spelling.
bool same_file(const std::string& a, const std::string& b) {
  // stat follows symbolic links, so a link to the input counts as the input. An output that does
  // not exist yet fails stat and gives false.
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

std::optional<Problem> read_input(const std::string& input) {
  // Standard input is passed without an owner, so it is not closed here.
  if (input.empty() || input == "-") return read_lp_model(stdin, "standard input");
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(input.c_str(), "r"));
  if (!in) {
    report("cannot read " + input + ": " + std::strerror(errno));
    return std::nullopt;
  }
  return read_lp_model(in.get(), input);
}

bool write(const Problem& p, Format format, const std::string& path) {
  if (format == Format::cplex_lp) return write_cplex_lp(p, path);
  // Every format but cplex_lp ends up here, so a new one needs its own branch above.
  return write_mps(p, path, format == Format::free_mps);
}

}  // namespace

int export_main(const std::vector<std::string>& args) {
  auto options = read_command_line(args);
  if (!options) return 1;
  if (options->help || options->version) {
    std::fputs(options->help ? usage_text : version_text, stdout);
    // Flushing brings out a failed write, such as to a full disk, while the status can still tell
    // of it.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Written over its own input, the lp model would be lost.
  auto named = [](const std::string& file) { return !file.empty() && file != "-"; };
  if (named(options->input) && named(options->output) &&
      same_file(options->input, options->output)) {
    report(options->output + ": output file is the input file; name another");
    return 1;
  }
  auto problem = read_input(options->input);
  if (!problem) return 1;
  if (auto fault = cannot_carry(*problem, options->format)) {
    report(*fault);
    return 1;
  }
  auto out = OutputFile::open(options->output);
  if (!out) return 1;
  if (!write(*problem, options->format, out->path())) {
    report("cannot write " + out->shown_name());
    return 1;
  }
  return out->commit() ? 0 : 1;
}

}  // namespace tarnflux_export
