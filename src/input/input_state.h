// The model's files on top of what the evaluator keeps: the model input and
// the lp model output.
#pragma once

#include <memory>

#include "expr/expr_state.h"
#include "input/line_file.h"

namespace tarnflux {

struct InputState : ExprState {
  using ExprState::ExprState;

  std::unique_ptr<LineFile> model_input;
  std::unique_ptr<LineFile> model_output;
};

// Makes `file` the model input, which model diagnostics then name.
inline void set_model_input(InputState& ctx, std::unique_ptr<LineFile> file) {
  ctx.model_input = std::move(file);
  ctx.model_name = ctx.model_input != nullptr ? &ctx.model_input->name : nullptr;
  ctx.model_line = ctx.model_input != nullptr ? &ctx.model_input->line_counter : nullptr;
}

}  // namespace tarnflux
