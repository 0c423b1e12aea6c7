// Everything that lives for one run of the program: the state of every layer.
// `main` owns one; tests and the fuzzer make a fresh one per run, with
// streams in memory.
#pragma once

#include "data/data_state.h"
#include "input/input_state.h"
#include "output/output_state.h"

namespace tarnflux {

struct Context : OutputState {
  using OutputState::OutputState;

  InputState files;  // the model input and the lp model output
  DataState data;    // where missing constant values come from
};

}  // namespace tarnflux
