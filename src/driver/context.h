// Everything that lives for one run of the program. `main` owns one; tests
// and the fuzzer make a fresh one per run, with streams in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/expression_plans.h"
#include "expr/symbol_name.h"
#include "input/line_file.h"
#include "input/streams.h"
#include "output/expander.h"
#include "output/name_cache.h"
#include "output/term_writer.h"
#include "symbols/index_list.h"
#include "symbols/symbol_table.h"

struct Context {
  Context(InputStream& in, OutputSink& out, OutputSink& err);

  InputStream& stdin_stream;  // shared by every reader of standard input
  OutputSink& stdout_sink;    // usage, prompts, listings; the lp model by default
  OutputSink& stderr_sink;    // diagnostics

  std::string program_name = "(null)";  // first field of every diagnostic
  int quiet = 0;                        // no undeclared-variable warnings

  std::unique_ptr<LineFile> model_input;
  std::unique_ptr<LineFile> model_output;
  std::string line_buffer;  // the statement in hand

  std::unique_ptr<LineFile> data_source;  // none: prompting
  TablePlace constants_walked;            // entries before it all have values

  SymbolTable constants;
  SymbolTable variables;
  bool tables_hashed = false;  // both indexes complete: the model phase has begun
  IndexStack indexes;          // the global catalogue of declared indexes

  TermWriter writer;
  ExpanderState expander;
  NameCache name_cache;
  ExpressionPlans plans;
  NamePool names;

  // Every cache and fast path off: each expression, name and body is read
  // from the text every time and each declaration makes plain entries. The
  // output must not change; tests and the fuzzer run both ways and compare.
  bool plain = false;

  // Combinations that index groups may still step through. Unlimited for the
  // program; the fuzzer sets a budget so that every run ends quickly.
  int64_t work_left = INT64_MAX;
};
