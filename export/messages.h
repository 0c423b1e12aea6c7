// The one place that writes a message: "tarnflux-export: TEXT" on standard
// error.
#pragma once

#include <string_view>

namespace tarnflux_export {

void report(std::string_view text);

}  // namespace tarnflux_export
