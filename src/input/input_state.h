// The model's files: the model input and the lp model output.
#pragma once

#include <memory>

#include "base/session.h"
#include "input/line_file.h"

namespace tarnflux {

struct InputState {
  std::unique_ptr<LineFile> model_input;
  std::unique_ptr<LineFile> model_output;
};

// Makes `file` the model input, which model diagnostics then name.
inline void set_model_input(Session& session, InputState& files, std::unique_ptr<LineFile> file) {
  files.model_input = std::move(file);
  session.model_name = files.model_input != nullptr ? &files.model_input->name : nullptr;
  session.model_line = files.model_input != nullptr ? &files.model_input->line_counter : nullptr;
}

}  // namespace tarnflux
