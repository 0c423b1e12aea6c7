/*
 * Binds a run's context to the three streams its caller supplies.
 */
#include "driver/context.h"

Context::Context(InputStream& in, OutputSink& out, OutputSink& err)
    : stdin_stream(in), stdout_sink(out), stderr_sink(err) {}
