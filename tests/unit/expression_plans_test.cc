// The plans of expressions: learnt while the evaluator reads an expression
// of the statement, run at its later evaluations, and given up whenever the
// names might now mean something else.
#include "expr/expression_plans.h"

#include <gtest/gtest.h>

#include <string>

#include "expr/evaluator.h"
#include "tables/symbol_grid.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

// A statement in the buffer, a constant a = 1 and an index i bound to 3.
struct PlanFixture {
  explicit PlanFixture(const std::string& text) {
    t.ctx.line_buffer = text;
    add_constant(t.ctx, t.ctx.constants, "a", 1);
    push_index(stack, bound_index("i", 3));
  }
  double eval() {
    char* cursor = t.ctx.line_buffer.data();
    double value = -1;
    EXPECT_TRUE(eval_expr(t.ctx, cursor, t.ctx.constants, whole_list(stack), value));
    return value;
  }
  const Plan* plan() {
    return find_plan(t.ctx, t.ctx.plans, t.ctx.line_buffer.data(), t.ctx.constants,
                     whole_list(stack));
  }
  TestContext t;
  IndexStack stack;
};

TEST(ExpressionPlans, LearntOnceThenRunWithTheIndexesOfEachCombination) {
  PlanFixture f("a + i * (2 - a) + 8/2/2");
  EXPECT_EQ(f.plan(), nullptr);
  // 8/2/2 after a sum is 8/2, then /2.
  EXPECT_EQ(f.eval(), 1 + 3 + 2);
  ASSERT_NE(f.plan(), nullptr);
  f.stack[0].value = 5;
  // The plan runs: the index is read again, the fold order is the text's.
  EXPECT_EQ(f.eval(), 1 + 5 + 2);
  double value = 0;
  EXPECT_TRUE(run_plan(f.t.ctx, f.t.ctx.plans, *f.plan(), value));
  EXPECT_EQ(value, 8);
  // A leading run binds to the right: 8/(2/2).
  PlanFixture g("8/2/2 + i");
  EXPECT_EQ(g.eval(), 8 + 3);
  EXPECT_EQ(g.eval(), 8 + 3);
  EXPECT_EQ(f.t.err(), "");
}

TEST(ExpressionPlans, GivenUpWhereANameMayNowMeanSomethingElse) {
  {
    // A constant declared later under an index's name is read instead.
    PlanFixture f("a + i");
    EXPECT_EQ(f.eval(), 4);
    ASSERT_NE(f.plan(), nullptr);
    add_constant(f.t.ctx, f.t.ctx.constants, "i", 10);
    EXPECT_EQ(f.plan(), nullptr);
    EXPECT_EQ(f.eval(), 11);
  }
  {
    // So is an entry of a grid, found among the entries added since only
    // when it takes the index's name.
    PlanFixture f("a + c_2");
    push_index(f.stack, bound_index("c_2", 7));
    EXPECT_EQ(f.eval(), 8);
    uint32_t grid;
    ASSERT_TRUE(grid_begin(f.t.ctx, f.t.ctx.constants, "c", {GridRange{1, 3}}, true, false, grid));
    ASSERT_TRUE(grid_append(f.t.ctx, f.t.ctx.constants, grid, 10));
    EXPECT_NE(f.plan(), nullptr);
    ASSERT_TRUE(grid_append(f.t.ctx, f.t.ctx.constants, grid, 20));
    EXPECT_EQ(f.plan(), nullptr);
    EXPECT_EQ(f.eval(), 21);
  }
  {
    // A list of another depth is another list.
    PlanFixture f("a + i");
    EXPECT_EQ(f.eval(), 4);
    push_index(f.stack, bound_index("k", 1));
    EXPECT_EQ(f.plan(), nullptr);
  }
  {
    // Forgetting the statement forgets its plans.
    PlanFixture f("a + i");
    EXPECT_EQ(f.eval(), 4);
    clear_plans(f.t.ctx.plans);
    EXPECT_EQ(f.plan(), nullptr);
  }
}

// x_3 .. x_6 are 4 .. 7.
void add_x(PlanFixture& f) {
  for (int k = 3; k <= 6; ++k)
    add_constant(f.t.ctx, f.t.ctx.constants, "x_" + std::to_string(k), k + 1);
}

TEST(ExpressionPlans, SubscriptedNamesAreLookedUpAgainAtEachRun) {
  PlanFixture f("a + x[i] * x[i + 1, ] - x[x[i]]");
  add_x(f);
  EXPECT_EQ(f.eval(), 1 + 4 * 5 - 5);
  ASSERT_NE(f.plan(), nullptr);
  f.stack[0].value = 4;
  EXPECT_EQ(f.eval(), 1 + 5 * 6 - 6);
  // x[x[5]] is x_6; then x[6 + 1] has no value: the text says so, once.
  f.stack[0].value = 5;
  EXPECT_EQ(f.eval(), 1 + 6 * 7 - 7);
  f.stack[0].value = 6;
  char* cursor = f.t.ctx.line_buffer.data();
  double value;
  EXPECT_FALSE(eval_expr(f.t.ctx, cursor, f.t.ctx.constants, whole_list(f.stack), value));
  EXPECT_EQ(f.t.err(), "tarnflux:m.ixm:0: cannot evaluate symbol x_7\n");
  // Empty brackets add nothing to a name: a[] is a, i[] is i.
  PlanFixture e("a[] + i[]");
  EXPECT_EQ(e.eval(), 1 + 3);
  ASSERT_NE(e.plan(), nullptr);
  e.stack[0].value = 7;
  EXPECT_EQ(e.eval(), 1 + 7);
  // A name of more subscripts than a grid has is read from its text.
  std::string ones = "1";
  std::string flat = "x_1";
  for (int k = 1; k < 17; ++k) {
    ones += ",1";
    flat += "_1";
  }
  PlanFixture g("a + x[" + ones + "]");
  add_constant(g.t.ctx, g.t.ctx.constants, flat, 9);
  EXPECT_EQ(g.eval(), 10);
  EXPECT_EQ(g.plan(), nullptr);
  EXPECT_FALSE(may_learn_plan(g.t.ctx, g.t.ctx.plans, g.t.ctx.line_buffer.data()));
}

TEST(ExpressionPlans, APlanGivesUpBeforeItSaysAnything) {
  // A division by zero in a subscript, then a name without a value: each
  // message once, in the text's order.
  PlanFixture f("x[i / (i - 3)] + a");
  add_x(f);
  f.stack[0].value = 4;
  EXPECT_EQ(f.eval(), 5 + 1);
  ASSERT_NE(f.plan(), nullptr);
  f.stack[0].value = 3;
  char* cursor = f.t.ctx.line_buffer.data();
  double value;
  EXPECT_FALSE(eval_expr(f.t.ctx, cursor, f.t.ctx.constants, whole_list(f.stack), value));
  EXPECT_EQ(f.t.err(),
            "tarnflux:m.ixm:0: an attempt to divide by zero: 3.000000/0.000000"
            "tarnflux:m.ixm:0: cannot evaluate symbol x_0\n");
}

TEST(ExpressionPlans, NoneInThePlainModeNorOutsideTheStatement) {
  PlanFixture f("a + i");
  f.t.ctx.plain = true;
  EXPECT_EQ(f.eval(), 4);
  EXPECT_EQ(f.eval(), 4);
  f.t.ctx.plain = false;
  EXPECT_EQ(f.plan(), nullptr);
  // A text of its own (an index range) is never planned.
  std::string range = "a + i";
  EXPECT_FALSE(may_learn_plan(f.t.ctx, f.t.ctx.plans, range.data()));
}

TEST(ExpressionPlans, ADivisionByZeroReportsAtEveryRun) {
  PlanFixture f("a / (i - 3)");
  EXPECT_EQ(f.eval(), 0);
  ASSERT_NE(f.plan(), nullptr);
  EXPECT_EQ(f.eval(), 0);
  EXPECT_EQ(f.t.err(),
            "tarnflux:m.ixm:0: an attempt to divide by zero: 1.000000/0.000000"
            "tarnflux:m.ixm:0: an attempt to divide by zero: 1.000000/0.000000");
}

}  // namespace
