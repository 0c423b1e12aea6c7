// Runs whole translations in-process, with standard streams in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/name_hash.h"

namespace tarnflux {

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

// The program started as `tarnflux` with `args`, standard input holding `in`;
// the run is made a second time with every cache off, and both must agree.
Outcome run_in_process(const std::vector<std::string>& args, const std::string& in);

// One run (with the caches) with every table of names hashing under `key`.
Outcome run_with_hash(const NameHash& key, const std::vector<std::string>& args,
                      const std::string& in);

// The model read from standard input under the fuzzer's budget: `steps`,
// and a step per `text_per_step` characters of text read (0: none). The
// plain mode must spend it alike.
Outcome run_with_budget(int64_t steps, int64_t text_per_step, const std::string& in);

// The model (and any data lines after it) read from standard input.
inline Outcome translate(const std::string& model) { return run_in_process({}, model); }

}  // namespace tarnflux
