// What every layer of a run reads: the standard streams, the program's name
// and switches, the statement in hand, and where model diagnostics point.
// The model's tables, the expression caches and the writer add their state
// on top of it, each layer in a record of its own, as the expansion of a
// statement reads them all; the files and the data source are records
// apart, which the driver's context holds beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/observer.h"
#include "base/place_map.h"
#include "base/streams.h"

namespace tarnflux {

struct Session {
  Session(InputStream& in, OutputSink& out, OutputSink& err)
      : stdin_stream(in), stdout_sink(out), stderr_sink(err) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  InputStream& stdin_stream;  // shared by every reader of standard input
  OutputSink& stdout_sink;    // usage, prompts, listings; the lp model by default
  OutputSink& stderr_sink;    // diagnostics

  std::string program_name = "(null)";  // first field of every diagnostic
  int quiet = 0;                        // no undeclared-variable warnings

  // Every cache and fast path off: each expression, name and body is read
  // from the text every time and each declaration makes plain entries. The
  // output must not change; tests and the fuzzer run both ways and compare.
  bool plain = false;

  // Combinations that index groups may still step through. Unlimited for the
  // program; the fuzzer sets a budget so that every run ends quickly.
  int64_t work_left = INT64_MAX;
  // Under a budget, the text that bodies and ranges read costs steps too, so
  // that a long input spends it in proportion to what the plain mode reads:
  // one step per `text_per_step` characters, weighed by the depth of the
  // parentheses among them. 0: text costs nothing.
  int64_t text_per_step = 0;

  // The model input's name (none for standard input) and line counter, for
  // the prefix of model diagnostics.
  const std::optional<std::string>* model_name = nullptr;
  const long* model_line = nullptr;

  std::string line_buffer;           // the statement in hand
  PlaceMap bracket_matches;          // in the statement: distance to the closing bracket
  std::vector<char*> open_brackets;  // a scan's brackets still open, kept to spare allocations

  SuffixTable suffixes;  // of the index values written in flat names

  // The listener of the rules applied, not owned; none in tarnflux.
  Observer* observer = nullptr;
};

}  // namespace tarnflux
