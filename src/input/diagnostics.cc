/*
 * Formats printf-style messages onto the context's error sink, either behind a program, file and
 * line prefix or bare.
 */
#include "input/diagnostics.h"

#include <cstdarg>

#include "driver/context.h"

void report(Context& ctx, const char* format, ...) {
  const LineFile* model = ctx.model_input.get();
  ctx.stderr_sink.printf("%s:%s:%li: ", ctx.program_name.c_str(), display_base_name(model),
                         model != nullptr ? model->line_counter : 0L);
  va_list args;
  va_start(args, format);
  ctx.stderr_sink.vprintf(format, args);
  va_end(args);
}

void report_plain(Context& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ctx.stderr_sink.vprintf(format, args);
  va_end(args);
}
