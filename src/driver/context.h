// Everything that lives for one run of the program: the state of every layer.
// `main` owns one; tests and the fuzzer make a fresh one per run, with
// streams in memory.
#pragma once

#include "output/output_state.h"

namespace tarnflux {

struct Context : OutputState {
  using OutputState::OutputState;
};

}  // namespace tarnflux
