// The one place that formats diagnostics.
#pragma once

namespace tarnflux {

struct Session;

// Writes "prog:file:line: " (program name, base name of the model input, its
// line counter) and then the message, to standard error.
void report(Session& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a message of its own form (file and data-input messages) to
// standard error.
void report_plain(Session& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The part of `path` after its last '/' or '\'; null for null.
const char* base_name(const char* path);

}  // namespace tarnflux
