#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

constexpr size_t kEnd = SIZE_MAX;  // the cursor is left on the terminator

// Constants x_1 = 7, a_3 = 5, k = 10 (also a bound index, with 4) and m
// without a value; indexes i = 3, j = 1, k = 4 bound, u declared but not
// bound, and w above the top of the list passed, so out of sight.
struct Tables : TestTables {
  Tables() {
    add("x_1", 7);
    add("a_3", 5);
    add("k", 10);
    Symbol m = symbol_new("m");
    symbol_append(setup.ctx, constants, m);
    push_index(stack, bound_index("i", 3));
    push_index(stack, bound_index("j", 1));
    push_index(stack, bound_index("k", 4));
    push_index(stack, bound_index("u", 0, 0));
    push_index(stack, bound_index("w", 9));
  }
  IndexList visible() const { return IndexList{&stack, stack.size() - 1}; }
};

struct Case {
  std::string text;
  bool ok;
  double value;
  size_t stop;      // offset of the cursor afterwards (successes only)
  std::string err;  // the whole error stream
};

void check(const std::vector<Case>& cases) {
  Tables tables;
  for (const Case& c : cases) {
    TestContext t;
    t.set_line(4);
    std::string text = c.text;
    char* cursor = text.data();
    double result = 42;
    bool ok = eval_expr(t.ctx, cursor, tables.constants, tables.visible(), result);
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(ok, c.ok);
    EXPECT_DOUBLE_EQ(result, c.value);
    if (c.ok) {
      size_t stop = c.stop == kEnd ? c.text.size() : c.stop;
      EXPECT_EQ(static_cast<size_t>(cursor - text.data()), stop);
      EXPECT_EQ(text, c.text) << "a temporary cut was left in place";
    }
    EXPECT_EQ(t.err(), c.err);
  }
}

const std::string P = "tarnflux:m.ixm:4: ";
const std::string kDiv = P + "an attempt to divide by zero: ";  // no line break follows

}  // namespace

TEST(EvalExpr, WorkedExamples) {
  check({
      {"2-3-4", true, -5, kEnd, ""},
      {"2+3*4", true, 14, kEnd, ""},
      {"2*3+4", true, 10, kEnd, ""},
      {"2-3*4+1", true, -9, kEnd, ""},
      {"1+2+3+4", true, 10, kEnd, ""},
      {"8/2/2", true, 8, kEnd, ""},
      {"8/2*2", true, 2, kEnd, ""},
      {"100/10/5*2", true, 25, kEnd, ""},
      {"2 * (3 + 4) , x", true, 14, 12, ""},
      {"1/0+5", true, 5, kEnd, kDiv + "1.000000/0.000000"},
      {"2 3", true, 2, 2, ""},
      {"2^3", true, 2, 1, ""},
      {"1.2.3", true, 1.2, kEnd, ""},
      {"i+1]", true, 4, 3, ""},
  });
}

TEST(EvalExpr, GroupingOfTheThreeOperandSlots) {
  // The leading product run groups as x1 m1 ((x2 m2 x3) m3 x4); runs after
  // a '+' or '-', and every parenthesised part, go left to right.
  check({
      {"24/2/3/4", true, 144, kEnd, ""},
      {"2*3/4", true, 1.5, kEnd, ""},
      {"(8/2)/2", true, 2, kEnd, ""},
      {"8/2/2+1", true, 9, kEnd, ""},
      {"8/2/2-1", true, 7, kEnd, ""},
      {"1+8/2/2", true, 3, kEnd, ""},
      {"2-8/2/2", true, 0, kEnd, ""},
      {"12/2*3", true, 2, kEnd, ""},
      {"1+12/2*3", true, 19, kEnd, ""},
      {"1-2*3*4", true, -23, kEnd, ""},
      {"2*3-4*5", true, -14, kEnd, ""},
      {"2*3*4*5", true, 120, kEnd, ""},
      {"2*(8/2/2)", true, 16, kEnd, ""},
      {"((1+2)*(3+4))", true, 21, kEnd, ""},
      {"0-3", true, -3, kEnd, ""},
  });
}

TEST(EvalExpr, OperandsAndStoppingPoints) {
  check({
      {"5", true, 5, kEnd, ""},
      {".5", true, 0.5, kEnd, ""},
      {"5.", true, 5, kEnd, ""},
      {"007", true, 7, kEnd, ""},
      {"1..5", true, 1, kEnd, ""},
      {"3.14159", true, 3.14159, kEnd, ""},
      {"0.1+0.2", true, 0.1 + 0.2, kEnd, ""},
      {"123456789012345678", true, 123456789012345678.0, kEnd, ""},
      {"1e5", true, 1, 1, ""},   // no exponent: the 'e' ends the expression
      {"3 .5", true, 3, 2, ""},  // a '.' after a blank is no operator
      {"2 , 3", true, 2, 2, ""},
      {"4)", true, 4, 1, ""},
      {"  2  +  3  ", true, 5, kEnd, ""},
      {"@2@+@3@;", true, 5, 7, ""},
      {"(2 3)", true, 2, kEnd, ""},  // the unread rest inside is passed over
      {"(2 3) + 1", true, 3, kEnd, ""},
      {"(1, 2)", true, 1, kEnd, ""},
      {"x[1]", true, 7, kEnd, ""},
      {"x[1]*2", true, 14, kEnd, ""},
      {"a[i] + 1", true, 6, kEnd, ""},
      {"i*j+i", true, 6, kEnd, ""},
      {"k", true, 10, kEnd, ""},  // a constant wins over the index k
  });
}

TEST(EvalExpr, RefusedDivisionsReportAndGoOnWithZero) {
  check({
      {"1/0", true, 0, kEnd, kDiv + "1.000000/0.000000"},
      {"5/(2-2)", true, 0, kEnd, kDiv + "5.000000/0.000000"},
      {"0-1/0", true, 0, kEnd, kDiv + "1.000000/0.000000"},
      {"2.5/0*4", true, 0, kEnd, kDiv + "2.500000/0.000000"},
      // Folded in grouping order: the inner 0/0 comes first.
      {"1/0/0", true, 0, kEnd, kDiv + "0.000000/0.000000" + kDiv + "1.000000/0.000000"},
      // A divisor of 1e-15 in size is divided by; anything smaller is not.
      {"1/0.000000000000001", true, 1e15, kEnd, ""},
      {"1/(0-0.000000000000001)", true, -1e15, kEnd, ""},
      {"1/0.0000000000000009", true, 0, kEnd, kDiv + "1.000000/0.000000"},
      {"1/(0-0.0000000000000009)", true, 0, kEnd, kDiv + "1.000000/-0.000000"},
      // The next message goes on on the same line.
      {"(1/0)+x", false, 0, 0,
       kDiv + "1.000000/0.000000" + P + "unexpected end of expression near x\n"},
      {"2-1/0+x", false, 0, 0,
       kDiv + "1.000000/0.000000" + P + "unexpected end of expression near x\n"},
      // The pair 1/0 is not folded yet when x fails.
      {"1/0+x", false, 0, 0, P + "unexpected end of expression near x\n"},
  });
}

TEST(EvalExpr, FailuresReportOnceAndLeaveZero) {
  const std::string end = P + "unexpected end of expression near ";
  const std::string cannot = P + "cannot evaluate symbol ";
  check({
      {"", false, 0, 0, end + "\n"},
      {"  ", false, 0, 0, end + "\n"},
      {"()", false, 0, 0, end + "\n"},
      {"2+", false, 0, 0, end + "\n"},
      {"2 + ", false, 0, 0, end + "\n"},
      {".", false, 0, 0, P + "\".\" is not a number\n"},
      {"..5", false, 0, 0, P + "\"..5\" is not a number\n"},
      {". + 1", false, 0, 0, P + "\".\" is not a number\n"},
      {"(.)", false, 0, 0, P + "\".\" is not a number\n"},
      // No unary signs: the sign is read as an empty name.
      {"-3", false, 0, 0, cannot + "\n"},
      {"+3", false, 0, 0, cannot + "\n"},
      {"2*-3", false, 0, 0, cannot + "\n"},
      {"2* -3", false, 0, 0, cannot + "\n"},
      {"2 * (3", false, 0, 0, P + "near (3: missing closing bracket\n"},
      // The terminator after the name decides the message; inside
      // parentheses the text ends at the closing bracket.
      {"x", false, 0, 0, end + "x\n"},
      {"(x)", false, 0, 0, end + "x\n"},
      {"(x)+1", false, 0, 0, end + "x\n"},
      {"x+1", false, 0, 0, cannot + "x\n"},
      {"(x +1)", false, 0, 0, cannot + "x\n"},
      {"x;", false, 0, 0, cannot + "x\n"},
      {"m", false, 0, 0, end + "m\n"},  // declared, no value yet
      {"m+1", false, 0, 0, cannot + "m\n"},
      {"u", false, 0, 0, end + "u\n"},  // declared index, not bound
      {"u*2", false, 0, 0, cannot + "u\n"},
      {"w", false, 0, 0, end + "w\n"},  // not in the list passed
      {"x[2]", false, 0, 0, end + "x_2\n"},
      // The first failure ends the evaluation: y is never read.
      {"x+y", false, 0, 0, cannot + "x\n"},
      {"y+1/0", false, 0, 0, cannot + "y\n"},
  });
}

TEST(ToIndexInt, AddsAHalfTruncatesAndSaturates) {
  struct Case {
    double v;
    int want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {2.5, 3},
      {2.49, 2},
      {0.5, 1},
      {0, 0},
      {-0.0, 0},
      {-0.4, 0},
      {-0.5, 0},
      {-1, 0},
      {-1.5, -1},
      {-2, -1},
      {-2.7, -2},
      {3, 3},
      {0.49999999999999994, 1},  // the sum with 0.5 rounds up to 1
      {-0.5, 0},
      {999999999.4, 999999999},
      {999999999.5, 1000000000},
      {1e9, 1000000000},
      {-999999999.5, -999999999},
      {-1e9, -999999999},
      {2147483646.4, 2147483646},
      {2147483646.5, INT_MAX},
      {2147483647.0, INT_MAX},
      {2147483647.5, INT_MAX},
      {2147483648.0, INT_MAX},
      {1e10, INT_MAX},
      {DBL_MAX, INT_MAX},
      {inf, INT_MAX},
      {-2147483647.0, -2147483646},
      {-2147483648.0, -2147483647},  // -2^31 + 0.5 truncates toward zero
      {-2147483648.5, INT_MIN},
      {-2147483649.0, INT_MIN},
      {-2147483650.0, INT_MIN},
      {-1e10, INT_MIN},
      {-DBL_MAX, INT_MIN},
      {-inf, INT_MIN},
      {nan, 0},
      {-nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_index_int(c.v), c.want) << "value " << c.v;
  }
}

TEST(ToIndexInt, AWholeNumberRoundsAsItsDoubleDoes) {
  for (int v : {INT_MIN, INT_MIN + 1, -1000001, -2, -1, 0, 1, 2, 999999, INT_MAX - 1, INT_MAX}) {
    EXPECT_EQ(to_index_int(v), to_index_int(static_cast<double>(v))) << "value " << v;
  }
}
