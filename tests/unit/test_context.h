// A fresh context on memory streams, for calling operations directly.
#pragma once

#include <string>

#include "driver/context.h"
#include "input/line_file.h"

struct TestContext {
  // Standard input holds `in`; diagnostics carry the prefix "tarnflux:m.ixm:N: ",
  // N being the line counter of the model input (see `set_line`).
  explicit TestContext(std::string in = "")
      : input(std::move(in)), out_sink(&out_text), err_sink(&err_text), ctx(input, out_sink, err_sink) {
    ctx.program_name = "tarnflux";
    ctx.model_input = line_file_new("m.ixm");
    ctx.model_output = line_file_stdout(ctx);
  }

  void set_line(int n) { ctx.model_input->line_counter = n; }
  // What has been written so far (the sinks are flushed first).
  std::string out() {
    out_sink.flush();
    return out_text;
  }
  std::string err() {
    err_sink.flush();
    return err_text;
  }

  InputStream input;
  std::string out_text;
  std::string err_text;
  OutputSink out_sink;
  OutputSink err_sink;
  Context ctx;
};
