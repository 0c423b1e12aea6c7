// A fresh context on memory streams, for calling operations directly.
#pragma once

#include <string>

#include "driver/context.h"
#include "input/line_file.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct TestContext {
  // Standard input holds `in`; diagnostics carry the prefix "tarnflux:m.ixm:N: ",
  // N being the line counter of the model input (see `set_line`). Standard
  // output keeps at most `out_limit` bytes (the rest is counted, not kept).
  explicit TestContext(std::string in = "", size_t out_limit = SIZE_MAX)
      : input(std::move(in)),
        out_sink(&out_text, out_limit),
        err_sink(&err_text),
        ctx(input, out_sink, err_sink) {
    ctx.program_name = "tarnflux";
    set_model_input(ctx, ctx.files, line_file_new("m.ixm"));
    set_model_output(ctx.files, ctx, line_file_stdout(ctx));
  }

  void set_line(int n) { ctx.files.model_input->line_counter = n; }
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

// An index with the fixed range low..high, not started.
inline IndexVar fixed_index(const char* name, int low, int high) {
  IndexVar entry = index_new();
  entry.name = name;
  entry.fixed = 1;
  entry.low = low;
  entry.high = high;
  return entry;
}

// An index as a started group holds it: bound (or not) at `value`.
inline IndexVar bound_index(const char* name, int value, int bound = 1) {
  IndexVar entry = index_new();
  entry.name = name;
  entry.bound = bound;
  entry.value = value;
  return entry;
}

// Tables for the expressions of a test: constants and a stack of indexes,
// filled on a context of their own.
struct TestTables {
  void add(std::string_view name, double value);
  TestContext setup;
  SymbolTable constants;
  IndexStack stack;
};

// Appends a constant that has a value.
inline void add_constant(Context& ctx, SymbolTable& table, std::string_view name, double value) {
  Symbol entry = symbol_new(name);
  entry.has_value = 1;
  entry.value = value;
  symbol_append(ctx, table, entry);
}

inline void TestTables::add(std::string_view name, double value) {
  add_constant(setup.ctx, constants, name, value);
}

}  // namespace tarnflux
