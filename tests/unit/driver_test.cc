/*
 * Runs the translator inside the test process and compares its status, output and error text. One
 * test goes through the translate helper twice in a row; the other wires its own input, sinks and
 * context into tarnflux_main so that a chosen standard stream fails, and expects status 1 with
 * exactly one message.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/context.h"
#include "run_in_process.h"

using namespace tarnflux;

TEST(Driver, RunsTwiceInOneProcessWithFreshState) {
  for (int round = 0; round < 2; ++round) {
    Outcome o = translate("var: x\nmax: x;\n");
    EXPECT_EQ(o.out, "max: x;\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

// Standard output that cannot be written, when it does not carry the lp
// model, or standard input that cannot be read: each is a failure with its
// message, never a silent success.
TEST(Driver, FailedStandardStreamsFailTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string in;
    bool stdin_fails;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"the version", {"-v"}, "", false, "tarnflux: (null): write error\n"},
      {"the usage text", {"--help"}, "", false, "tarnflux: (null): write error\n"},
      {"a prompt",
       {},
       "input: ?\nconst: a\nvar: x\n7\nmax: a x;\n",
       false,
       "tarnflux: (null): write error\n"},
      {"the model from standard input",
       {},
       "var: x\nmax: x;\n",
       true,
       "tarnflux: (null): read error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // /dev/full opens normally but refuses written data with a no-space error, so the failure
    // appears on writing or flushing. The read-failure row collects its output in a string
    // instead, which keeps that stream writable.
    FILE* full = c.stdin_fails ? nullptr : fopen("/dev/full", "w");
    InputStream input(c.in);
    if (c.stdin_fails) input.mark_failed();
    std::string out_text;
    std::string err_text;
    int status;
    {
      // The sinks and the context end with this block, before the FILE they use is closed and
      // err_text is compared.
      OutputSink out = full != nullptr ? OutputSink(full) : OutputSink(&out_text);
      OutputSink err(&err_text);
      Context ctx(input, out, err);
      std::vector<std::string> argv{"tarnflux"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      status = tarnflux_main(ctx, argv);
    }
    if (full != nullptr) fclose(full);
    EXPECT_EQ(err_text, c.err);
    EXPECT_EQ(status, 1);
  }
}
