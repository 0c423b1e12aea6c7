// One run: read the lp model, check that the target format carries it,
// write it. Gives the exit status.
#pragma once

#include <string>
#include <vector>

namespace tarnflux_export {

// 0 on success, 1 after any message.
int export_main(const std::vector<std::string>& args);

}  // namespace tarnflux_export
