// The formats written, and what each can carry: a problem that a format
// cannot carry in a form that glpsol and CBC both read is refused before
// anything is written, with a message that names the thing and the way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "problem.h"

namespace tarnflux_export {

enum class Format { cplex_lp, fixed_mps, free_mps };

// The format of a `--to` word (lp, mps, freemps); nothing for another word.
std::optional<Format> format_named(std::string_view word);

// Why `p` cannot be written in `format`, or nothing when it can.
std::optional<std::string> cannot_carry(const Problem& p, Format format);

}  // namespace tarnflux_export
