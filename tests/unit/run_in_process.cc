/*
 * Drives tarnflux_main inside the test process, giving it an in-memory input and two sinks that
 * write into an Outcome. The public functions all go through run_once, which builds a fresh
 * context for each run, so that two runs of one model do not meet in its tables. Where a model is
 * run twice, the comparisons are non-fatal: a difference fails the calling test, which still gets
 * the cached run's outcome to check.
 */
#include "run_in_process.h"

#include <gtest/gtest.h>

#include "driver/context.h"
#include "driver/driver.h"

namespace tarnflux {

namespace {

Outcome run_once(const std::vector<std::string>& args, const std::string& in, bool plain,
                 const NameHash& key, int64_t steps = INT64_MAX, int64_t text_per_step = 0) {
  Outcome outcome;
  InputStream input(in);
  // Declared outside the block because the sinks, which point into the outcome, and the context
  // are destroyed at its end, before the outcome is returned.
  int status;
  {
    OutputSink out(&outcome.out);
    OutputSink err(&outcome.err);
    Context ctx(input, out, err);
    ctx.plain = plain;
    ctx.work_left = steps;
    ctx.text_per_step = text_per_step;
    // The tables are still empty: they may take another key.
    ctx.constants.hash_key = key;
    ctx.variables.hash_key = key;
    ctx.indexes = IndexCatalogue(key);
    // The program's name takes index 0, as in a real start; the caller's arguments follow from
    // index 1.
    std::vector<std::string> argv{"tarnflux"};
    argv.insert(argv.end(), args.begin(), args.end());
    status = tarnflux_main(ctx, argv);
  }
  outcome.status = status;
  return outcome;
}

}  // namespace

Outcome run_in_process(const std::vector<std::string>& args, const std::string& in) {
  NameHash key = name_hash_key(kFixedHashSeed);
  Outcome fast = run_once(args, in, false, key);
  // Every translation of the tests is also made with every cache off, and
  // must give the same bytes.
  Outcome plain = run_once(args, in, true, key);
  EXPECT_EQ(plain.out, fast.out) << "the plain mode writes other output";
  EXPECT_EQ(plain.err, fast.err) << "the plain mode writes other messages";
  EXPECT_EQ(plain.status, fast.status) << "the plain mode ends otherwise";
  return fast;
}

Outcome run_with_hash(const NameHash& key, const std::vector<std::string>& args,
                      const std::string& in) {
  return run_once(args, in, false, key);
}

Outcome run_with_budget(int64_t steps, int64_t text_per_step, const std::string& in) {
  NameHash key = name_hash_key(kFixedHashSeed);
  Outcome fast = run_once({}, in, false, key, steps, text_per_step);
  Outcome plain = run_once({}, in, true, key, steps, text_per_step);
  EXPECT_EQ(plain.out, fast.out) << "the plain mode spends the budget otherwise";
  EXPECT_EQ(plain.err, fast.err) << "the plain mode writes other messages";
  EXPECT_EQ(plain.status, fast.status) << "the plain mode ends otherwise";
  return fast;
}

}  // namespace tarnflux
