// One run of the checker: the command line, the translation in its plain
// mode with the checker listening and the lp model thrown away, the report
// and the exit status.
#pragma once

#include <string>
#include <vector>

#include "base/streams.h"

namespace tarnflux {

// Runs `tarnflux-check` with `args` (the first is the name it was started
// by) on the given streams. Returns 0 when nothing was found, 1 when
// something was, 2 when the model does not translate or the command line
// is wrong.
int check_main(InputStream& in, OutputSink& out, OutputSink& err,
               const std::vector<std::string>& args);

}  // namespace tarnflux
