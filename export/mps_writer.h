// Writing a problem in MPS, fixed or free, with CoinUtils' writer.
#pragma once

#include <string>

#include "problem.h"

namespace tarnflux_export {

// Writes `p` to the file `path` in fixed MPS or in free MPS; false when the
// writer fails. The problem has passed cannot_carry() for that format.
bool write_mps(const Problem& p, const std::string& path, bool free_form);

}  // namespace tarnflux_export
