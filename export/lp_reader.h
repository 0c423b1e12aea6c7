// Reading an lp model with lp_solve's own reader, so that every rule of the
// format holds exactly as lp_solve reads it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "problem.h"

namespace tarnflux_export {

// Reads the lp model from `in`. lp_solve's messages (its errors with their
// line numbers, and its warnings) are reported as "SOURCE: message"; gives
// nothing when lp_solve refuses the model.
std::optional<Problem> read_lp_model(std::FILE* in, const std::string& source);

}  // namespace tarnflux_export
