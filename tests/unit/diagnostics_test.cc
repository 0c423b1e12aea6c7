#include "base/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

TEST(BaseName, LastPartAfterEitherSeparator) {
  struct Case {
    const char* path;
    size_t offset;  // where the base name starts within the path
  };
  const std::vector<Case> cases = {
      {"models/transport.ixm", 7}, {"d:\\work\\m.ixm", 8}, {"m.ixm", 0}, {"dir/", 4},
      {"a\\b/c.ixm", 4},           {"a/b\\c.ixm", 4},      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The result points into the path itself.
    EXPECT_EQ(base_name(c.path), c.path + c.offset);
  }
  EXPECT_EQ(base_name(nullptr), nullptr);
}

// Model diagnostics name the model input's base name and its line counter,
// "(null)" and its counter for standard input, and follow the model input
// when it is replaced.
TEST(Report, PrefixNamesTheModelInputWhereItStands) {
  TestContext t;
  t.ctx.files.model_input->name = "models/m.ixm";
  t.set_line(12);
  report(t.ctx, "x %d\n", 1);
  set_model_input(t.ctx, t.ctx.files, line_file_stdin(t.ctx));
  report(t.ctx, "y\n");
  report_plain(t.ctx, "%s: plain\n", "z");
  EXPECT_EQ(t.err(), "tarnflux:m.ixm:12: x 1\ntarnflux:(null):0: y\nz: plain\n");
}
