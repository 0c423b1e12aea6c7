// Writing a problem in CPLEX LP with GLPK's writer.
#pragma once

#include <string>

#include "problem.h"

namespace tarnflux_export {

// Writes `p` to the file `path`; false when GLPK cannot write it. The
// problem has passed cannot_carry() for CPLEX LP.
bool write_cplex_lp(const Problem& p, const std::string& path);

}  // namespace tarnflux_export
