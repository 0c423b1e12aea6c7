/*
 * A name with subscripts is read into one flat name, each subscript evaluated with the bound
 * indexes and the constants and added as an underscore and a whole number. Most tests are tables
 * of rows passed to check(), which compares the flat name, the cursor, the text and the messages.
 * One test shortens the text with a TemporaryCut around the call, and the last tries the suffix
 * writer alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "expr/evaluator.h"
#include "expr/scan.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

constexpr size_t kEnd = SIZE_MAX;  // the cursor is left on the terminator

// Indexes i = 3 and j = 1 bound; constants a_1 = 2 and y_2 = 5.
struct Tables : TestTables {
  // The constants are stored under flat names, which is how a subscripted constant inside a
  // subscript is found: a[j] becomes a_1 and yields 2.
  Tables() {
    push_index(stack, bound_index("i", 3));
    push_index(stack, bound_index("j", 1));
    add("a_1", 2);
    add("y_2", 5);
  }
};

struct Case {
  std::string text;
  bool ok;
  std::string flat;  // successes only
  size_t stop;       // successes only
  std::string err;
};

// The tables are shared by all rows of a call, while each row gets its own context, so messages do
// not pile up from one row to the next.
void check(const std::vector<Case>& cases) {
  Tables tables;
  for (const Case& c : cases) {
    TestContext t;
    t.set_line(2);
    std::string text = c.text;
    char* cursor = text.data();
    std::string flat = "stale";  // a reused string must be replaced whole
    bool ok = read_symbol_name(t.ctx, cursor, tables.constants, whole_list(tables.stack), flat);
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(ok, c.ok);
    // For a failed read only the result and the message are checked; the name, the cursor and the
    // text are left open.
    if (c.ok) {
      EXPECT_EQ(flat, c.flat);
      EXPECT_EQ(static_cast<size_t>(cursor - text.data()), c.stop == kEnd ? text.size() : c.stop);
      EXPECT_EQ(text, c.text) << "a temporary cut was left in place";
    }
    EXPECT_EQ(t.err(), c.err);
  }
}

}  // namespace

TEST(ReadSymbolName, FlatNamesAndWhereTheCursorStops) {
  // The expected suffixes agree with adding 0.5 and cutting the fraction toward zero: 2.5 gives 3
  // and 2.4 gives 2, but 0-1 gives 0 and 0-2 gives -1. Repeated division groups from the right, so
  // 8/2/2 is 8/(2/2), which is 8.
  check({
      {"x", true, "x", kEnd, ""},
      {"x[1,2]", true, "x_1_2", kEnd, ""},
      {"x[i+1,2]", true, "x_4_2", kEnd, ""},
      {"x[ i , j ]", true, "x_3_1", kEnd, ""},
      {"x[i j]", true, "x_3_1", kEnd, ""},
      {"x[2.5]", true, "x_3", kEnd, ""},
      {"x[2.4]", true, "x_2", kEnd, ""},
      {"x[0-1]", true, "x_0", kEnd, ""},
      {"x[0-2]", true, "x_-1", kEnd, ""},
      {"x[8/2/2]", true, "x_8", kEnd, ""},
      {"x[]", true, "x", kEnd, ""},
      {"x[i]+y", true, "x_3", 4, ""},
      {"x[1][2]", true, "x_1", 4, ""},
      {"x [1]", true, "x", 1, ""},
  });
}

TEST(ReadSymbolName, SubscriptForms) {
  // A blank separates subscripts as well as a comma does, and a comma before the ']' adds nothing.
  // Values beyond the range of int are held at its limits. In x[y[a[1]], a[j]], a_1 is 2, so y_2
  // gives 5, and a_1 gives the second subscript, 2.
  check({
      {"x[1 2]", true, "x_1_2", kEnd, ""},
      {"x[ 1 , 2 ]", true, "x_1_2", kEnd, ""},
      {"x[1,]", true, "x_1", kEnd, ""},
      {"x[j-i]", true, "x_-1", kEnd, ""},
      {"x[(i+1)*2]", true, "x_8", kEnd, ""},
      {"x[a[1]]", true, "x_2", kEnd, ""},
      {"x[y[a[1]], a[j]]", true, "x_5_2", kEnd, ""},
      {"x[9999999999]", true, "x_2147483647", kEnd, ""},
      {"x[0-9999999999]", true, "x_-2147483648", kEnd, ""},
      {"  x[1] ;", true, "x_1", 6, ""},
      {"[2]", true, "_2", kEnd, ""},  // an empty name still gets its suffixes
      {"3.5", true, "3.5", kEnd, ""},
      {"n:m[1]", true, "n:m_1", kEnd, ""},
      {"d_1[2]", true, "d_1_2", kEnd, ""},
      {"x, y", true, "x", 1, ""},
  });
}

TEST(ReadSymbolName, FailuresNameTheTextFromTheStartOfTheName) {
  const std::string p = "tarnflux:m.ixm:2: ";
  const std::string expected = ": expected an index or ']' \n";  // a blank before the line break
  // Which message appears depends on what is left open. In "x[(1]" the ']' closes the '(', so the
  // subscript list is unclosed and the name is quoted from its start; in "x[(1" the '(' itself is
  // open and is quoted instead. An unknown constant is reported by its flat name, as b_1 for b[j].
  check({
      {"x[1", false, "", 0, p + "near x[1" + expected},
      {"x[", false, "", 0, p + "near x[" + expected},
      {"x[1,", false, "", 0, p + "near x[1," + expected},
      {"x[1 2 ", false, "", 0, p + "near x[1 2 " + expected},
      {"  x[1", false, "", 0, p + "near   x[1" + expected},  // blanks before the name too
      {"x[1,,2]", false, "", 0, p + "cannot evaluate symbol \n"},
      {"x[1;2]", false, "", 0, p + "cannot evaluate symbol \n"},
      {"x[k]", false, "", 0, p + "cannot evaluate symbol k\n"},
      {"x[k", false, "", 0, p + "unexpected end of expression near k\n"},
      {"x[i, b[j]]", false, "", 0, p + "cannot evaluate symbol b_1\n"},
      {"x[(1]", false, "", 0, p + "near x[(1]" + expected},
      {"x[(1)", false, "", 0, p + "near x[(1)" + expected},
      {"x[(1", false, "", 0, p + "near (1: missing closing bracket\n"},
  });
}

TEST(ReadSymbolName, AListCutShortByTheCallerIsUnclosed) {
  Tables tables;
  TestContext t;
  t.set_line(9);
  std::string text = "x[1] + 2";
  std::string flat;
  bool ok;
  {
    // The cut replaces the ']' at offset 3, so the reader sees "x[1". The message is written
    // during the cut and therefore ends there too, although the text is whole again when it is
    // compared.
    TemporaryCut cut(text.data() + 3);
    char* cursor = text.data();
    ok = read_symbol_name(t.ctx, cursor, tables.constants, whole_list(tables.stack), flat);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(t.err(), "tarnflux:m.ixm:9: near x[1: expected an index or ']' \n");
}

TEST(AddIndexSuffix, AppendsUnderscoreAndDecimalValue) {
  struct Case {
    std::string name;
    std::vector<int> values;
    std::string want;
  };
  // INT_MIN has no positive counterpart in int, so its digits cannot be had by negating it as an
  // int.
  const std::vector<Case> cases = {
      {"x", {3}, "x_3"},
      {"x", {-1}, "x_-1"},
      {"", {2}, "_2"},
      {"d", {1, 2}, "d_1_2"},
      {"c", {0, 10, 0}, "c_0_10_0"},
      {"x", {INT_MAX}, "x_2147483647"},
      {"x", {INT_MIN}, "x_-2147483648"},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    // Suffixes build up in the same string: "d" becomes "d_1" and then "d_1_2".
    for (int v : c.values) add_index_suffix(name, v);
    EXPECT_EQ(name, c.want);
  }
}
