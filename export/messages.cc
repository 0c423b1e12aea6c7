/*
 * Builds each message line whole, then writes it with one call.
 */
#include "messages.h"

#include <cstdio>
#include <string>

namespace tarnflux_export {

void report(std::string_view text) {
  std::string line = "tarnflux-export: ";
  // Appends by length, so `text` needs no terminator.
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace tarnflux_export
