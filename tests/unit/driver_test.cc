#include <gtest/gtest.h>

#include "run_in_process.h"

TEST(Driver, RunsTwiceInOneProcessWithFreshState) {
  for (int round = 0; round < 2; ++round) {
    Outcome o = translate("var: x\nmax: x;\n");
    EXPECT_EQ(o.out, "max: x;\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}
