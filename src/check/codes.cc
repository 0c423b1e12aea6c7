/*
 * Indexes kCodes directly to get a code's entry, and scans the same table for an exact,
 * case-sensitive name.
 */
#include "check/codes.h"

#include <cassert>

namespace tarnflux {

const CodeInfo& code_info(Code code) {
  const CodeInfo& info = kCodes[static_cast<size_t>(code)];
  assert(info.code == code);
  return info;
}

std::optional<Code> find_code(std::string_view name) {
  for (const CodeInfo& info : kCodes) {
    if (info.name == name) return info.code;
  }
  return std::nullopt;
}

}  // namespace tarnflux
