/*
 * Formats messages into the session's standard-error sink, where they stay buffered until it
 * drains; no newline is added, so each format must carry its own.
 */
#include "base/diagnostics.h"

#include <cstdarg>

#include "base/session.h"

namespace tarnflux {

// The result points into `path` and lives no longer than it; `dir/a.mod` gives `a.mod`, `dir/` an
// empty string.
const char* base_name(const char* path) {
  if (path == nullptr) return nullptr;
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

void report(Session& ctx, const char* format, ...) {
  // Standard input, which has no name, shows as "(null)".
  const char* name = ctx.model_name != nullptr && *ctx.model_name
                         ? base_name((*ctx.model_name)->c_str())
                         : "(null)";
  // Before `model_line` is set, the line shows as 0.
  ctx.stderr_sink.printf("%s:%s:%li: ", ctx.program_name.c_str(), name,
                         ctx.model_line != nullptr ? *ctx.model_line : 0L);
  va_list args;
  va_start(args, format);
  ctx.stderr_sink.vprintf(format, args);
  va_end(args);
}

void report_plain(Session& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ctx.stderr_sink.vprintf(format, args);
  va_end(args);
}

}  // namespace tarnflux
