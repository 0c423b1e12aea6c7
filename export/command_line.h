// The command line: tarnflux-export [--to lp|mps|freemps] [in.lp|-] [out]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "target_format.h"

namespace tarnflux_export {

struct Options {
  Format format = Format::cplex_lp;
  std::string input;   // "" or "-": standard input
  std::string output;  // "" or "-": standard output
  bool help = false;
  bool version = false;
};

// The options of `args` (without the program's name); nothing, after a
// message, when they are wrong.
std::optional<Options> read_command_line(const std::vector<std::string>& args);

extern const char usage_text[];
extern const char version_text[];  // the line that --version prints

}  // namespace tarnflux_export
