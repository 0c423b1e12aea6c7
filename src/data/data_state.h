// The source of missing constant values, on top of the model's files.
#pragma once

#include <memory>

#include "input/input_state.h"

namespace tarnflux {

struct DataState : InputState {
  using InputState::InputState;

  std::unique_ptr<LineFile> data_source;  // none: prompting
  TablePlace constants_walked;            // entries before it all have values
  bool terminal_looked_at = false;        // standard input was asked whether a person types
};

}  // namespace tarnflux
