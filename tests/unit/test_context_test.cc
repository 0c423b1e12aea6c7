/*
 * Checks that a diagnostic starts with the fixture's program name, model file and line.
 */
#include "test_context.h"

#include <gtest/gtest.h>

#include "base/diagnostics.h"

using namespace tarnflux;

TEST(TestContext, DiagnosticsCarryTheModelPrefix) {
  TestContext t;
  t.set_line(7);
  report(t.ctx, "%s: undeclared variable\n", "z");
  EXPECT_EQ(t.err(), "tarnflux:m.ixm:7: z: undeclared variable\n");
}
