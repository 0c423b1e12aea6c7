// The command line and the run: options, opening the model input and output,
// the two phases, and the exit status.
#pragma once

#include <string>
#include <vector>

namespace tarnflux {

struct Context;

// Sets up the process of a program before its first read or write: a
// closed standard stream gets a descriptor that fails every use, and a file
// grown past the size limit is a write error instead of the end of it.
void prepare_process();

// Runs one invocation with `args` (the first is the name the program was
// started by) on the context's streams; returns the exit status, 0 or 1.
// Everything written is flushed before it returns.
int tarnflux_main(Context& ctx, const std::vector<std::string>& args);

// Prints the usage text.
void usage(Context& ctx);

// Both phases over the model input; false after a failure.
bool run(Context& ctx);

}  // namespace tarnflux
