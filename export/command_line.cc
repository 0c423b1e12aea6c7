/*
 * Turns the argument list into an Options value in one left-to-right pass, then assigns the
 * collected file names by position. The first bad argument is reported on the spot and ends the
 * parse, so the caller only has to return a status. Help and version are merely flagged here;
 * export_main prints their texts.
 */
#include "command_line.h"

#include "messages.h"

#ifndef TARNFLUX_EXPORT_VERSION
// Has to be a string literal, since both texts below join it by literal concatenation.
#define TARNFLUX_EXPORT_VERSION "1.0"
#endif

namespace tarnflux_export {

const char usage_text[] =
    "tarnflux-export version " TARNFLUX_EXPORT_VERSION
    "\n"
    "Usage:\n"
    "tarnflux-export [--to lp|mps|freemps] [in.lp|-] [out]\n"
    "reads an lp model with lp_solve's reader and writes it for other solvers:\n"
    "  --to lp       CPLEX LP (the default)\n"
    "  --to mps      fixed MPS (names of at most 8 characters)\n"
    "  --to freemps  free MPS\n"
    "  -h, --help    print this help\n"
    "  --version     print the version number\n"
    "in.lp = the lp model; without it, or when it is -, the model is read from stdin\n"
    "out = the file to write; without it, or when it is -, the result goes to stdout\n";

const char version_text[] = "tarnflux-export version " TARNFLUX_EXPORT_VERSION "\n";

std::optional<Options> read_command_line(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> files;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "-h" || arg == "--help") {
      // The loop goes on, so a bad argument after --help still fails the whole command line.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--to") {
      if (k + 1 == args.size()) {
        report("--to needs a format: lp, mps or freemps");
        return std::nullopt;
      }
      // Stepping k here keeps the format's name from being taken for a file on the next pass.
      auto format = format_named(args[++k]);
      if (!format) {
        report("unknown format '" + args[k] + "' after --to: lp, mps or freemps");
        return std::nullopt;
      }
      options.format = *format;
    } else if (arg.size() > 1 && arg[0] == '-') {
      report("unknown option '" + arg + "'; tarnflux-export --help tells the options");
      return std::nullopt;
    } else {
      // A lone "-" lands here too, its size being 1, so "- out.mps" reads standard input and names
      // an output.
      files.push_back(arg);
    }
  }
  if (files.size() > 2) {
    report("too many file names: '" + files[2] + "'; the input and the output are all");
    return std::nullopt;
  }
  if (!files.empty()) options.input = files[0];
  if (files.size() == 2) options.output = files[1];
  return options;
}

}  // namespace tarnflux_export
