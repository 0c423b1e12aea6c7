// The odometer that steps an index group through its combinations, driven
// directly on hand-built stacks: the order of the visits, empty ranges, text
// ranges evaluated again when an earlier index moves, and a range that
// cannot be evaluated ending the enumeration.
#include "symbols/index_groups.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

// A range's texts stay where they were read; here they are kept for the
// whole test program, as the cases are.
TextSpan kept_text(const char* text) {
  // Texts are added only at the end, and a deque then leaves its existing strings where they are,
  // so spans handed out earlier stay valid. A vector could move its strings as it grows, and a
  // short text kept inside the string object would move with them. Being local to the function,
  // the deque is also ready when kCases calls in during its own initialisation.
  static std::deque<std::string> texts;
  std::string& kept = texts.emplace_back(text);
  // The end pointer is one past the last character, so the terminating NUL is not part of the
  // span.
  return TextSpan{kept.data(), kept.data() + kept.size()};
}

// Only the texts are set here. The numeric bounds come from evaluating them, so a test that skips
// start_indexes must fill in low and high itself.
IndexVar text_index(const char* name, const char* low_text, const char* high_text) {
  IndexVar entry = index_new();
  entry.name = name;
  entry.low_text = kept_text(low_text);
  entry.high_text = kept_text(high_text);
  return entry;
}

// An entry of an enclosing group, already started at `value`.
IndexVar bound_index(const char* name, int value) {
  IndexVar entry = fixed_index(name, value, value);
  entry.bound = 1;
  entry.value = value;
  return entry;
}

struct Constant {
  const char* name;
  double value;
};

struct OdometerCase {
  const char* what;
  std::vector<Constant> constants;
  // These lie deeper in the stack than the group and are not counted in n. A text range may read
  // their values, as "o + 1" gives 3 when o is 2.
  std::vector<IndexVar> below;  // entries under the group, bottom first
  std::vector<IndexVar> group;  // in text order
  const char* visits;           // "(a,b) (a,b) ...", values in text order
  // The exact error output, empty when the case must report nothing.
  const char* err;
};

// Runs the enumeration as declarations and Sum do and records every visit,
// then "failed" when a range could not be evaluated.
std::string enumerate(TestContext& t, IndexStack& stack, size_t n) {
  std::string visits;
  // A failure here returns before the loop, so neither the ranges nor the values of a group that
  // did not start are read.
  if (!start_indexes(t.ctx, t.ctx.constants, stack, n)) return "failed";
  Step step;
  // Starting already sets up the first combination, so the body runs once before the first step.
  // Stepping first would lose that combination.
  do {
    // In a do-while loop, continue jumps to the condition, so next_indexes still runs and a
    // combination with an empty range is passed over without ending the loop. With i from 1 to 3
    // and k from 2 to i, i = 1 gives k the range 2 to 1, and the first visit is (2,2).
    if (!ranges_nonempty(stack, n)) continue;
    if (!visits.empty()) visits += ' ';
    visits += '(';
    // The group is the top n entries, and p counts down to 1 so that they are written in text
    // order. With three entries on the stack and n = 2, the positions read are 1 and then 2.
    for (size_t p = n; p > 0; --p) {
      const IndexVar& entry = stack[stack.size() - p];
      EXPECT_EQ(entry.bound, 1) << entry.name;
      visits += std::to_string(entry.value);
      if (p > 1) visits += ',';
    }
    visits += ')';
  } while ((step = next_indexes(t.ctx, t.ctx.constants, stack, n)) == Step::kCombination);
  // Visits made before the failure are kept. With lim_1 = 2 and no lim_2, i = 1 yields (1,1)
  // (1,2), and moving i to 2 then adds " failed".
  if (step == Step::kFailed) visits += visits.empty() ? "failed" : " failed";
  return visits;
}

// Expected visits follow from the bounds. For the texts "0-1.5" and "0.5", adding a half gives -1
// and 1, hence the visits -1, 0 and 1.
const OdometerCase kCases[] = {
    {"the last index varies fastest",
     {},
     {},
     {fixed_index("i", 1, 2), fixed_index("j", 1, 3)},
     "(1,1) (1,2) (1,3) (2,1) (2,2) (2,3)",
     ""},
    {"three wheels carry in turn",
     {},
     {},
     {fixed_index("a", 0, 1), fixed_index("b", 5, 6), fixed_index("c", 2, 3)},
     "(0,5,2) (0,5,3) (0,6,2) (0,6,3) (1,5,2) (1,5,3) (1,6,2) (1,6,3)",
     ""},
    {"a single value is one visit", {}, {}, {fixed_index("i", 4, 4)}, "(4)", ""},
    {"an empty last range gives no visit",
     {},
     {},
     {fixed_index("i", 1, 2), fixed_index("j", 3, 1)},
     "",
     ""},
    {"an empty first range gives no visit",
     {},
     {},
     {fixed_index("i", 3, 1), fixed_index("j", 1, 2)},
     "",
     ""},
    {"the triangle: a text range follows the earlier index",
     {},
     {},
     {fixed_index("i", 1, 3), text_index("k", "1", "i")},
     "(1,1) (2,1) (2,2) (3,1) (3,2) (3,3)",
     ""},
    {"an inner range empty for some outer values",
     {},
     {},
     {fixed_index("i", 1, 3), text_index("k", "2", "i")},
     "(2,2) (3,2) (3,3)",
     ""},
    {"an empty middle wheel is passed over",
     {},
     {},
     {fixed_index("i", 1, 3), text_index("k", "2", "i"), fixed_index("j", 1, 2)},
     "(2,2,1) (2,2,2) (3,2,1) (3,2,2) (3,3,1) (3,3,2)",
     ""},
    {"a low text that follows the earlier index",
     {{"n", 3}},
     {},
     {fixed_index("i", 1, 3), text_index("j", " i + 1 ", " n ")},
     "(1,2) (1,3) (2,3)",
     ""},
    {"text bounds take a half more, truncated toward zero",
     {},
     {},
     {text_index("i", "0-1.5", "0.5")},
     "(-1) (0) (1)",
     ""},
    {"a text range sees the enclosing groups",
     {{"n", 1}},
     {bound_index("o", 2)},
     {text_index("k", "n", "o + 1")},
     "(1) (2) (3)",
     ""},
    {"an index of the group later in text order is not visible",
     {},
     {},
     {text_index("a", "1", "b"), fixed_index("b", 1, 2)},
     "failed",
     "tarnflux:m.ixm:1: unexpected end of expression near b\n"},
    {"a later index of the group does not hide an enclosing one",
     {},
     {bound_index("b", 3)},
     {text_index("a", "1", "b"), fixed_index("b", 1, 2)},
     "(1,1) (1,2) (2,1) (2,2) (3,1) (3,2)",
     ""},
    {"a range failing at the start fails before any visit",
     {},
     {},
     {fixed_index("i", 1, 2), text_index("k", "1", "zz")},
     "failed",
     "tarnflux:m.ixm:1: unexpected end of expression near zz\n"},
    {"a range failing when the earlier index moves fails the enumeration",
     {{"lim_1", 2}},
     {},
     {fixed_index("i", 1, 3), text_index("k", "1", "lim[i]")},
     "(1,1) (1,2) failed",
     "tarnflux:m.ixm:1: unexpected end of expression near lim_2\n"},
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const OdometerCase& c, std::ostream* os) { *os << c.what; }

class Odometer : public testing::TestWithParam<OdometerCase> {};

TEST_P(Odometer, VisitsEveryCombinationOnce) {
  const OdometerCase& c = GetParam();
  TestContext t;
  // The expected messages contain "m.ixm:1:", so the line has to be set before anything can fail.
  t.set_line(1);
  for (const Constant& k : c.constants) {
    Symbol entry = symbol_new(k.name);
    entry.has_value = 1;
    entry.value = k.value;
    ASSERT_TRUE(symbol_append(t.ctx, t.ctx.constants, entry));
  }
  IndexStack stack;
  // The enclosing entries go in first and the group on top of them, because the odometer finds its
  // group by counting n entries down from the top.
  for (const IndexVar& entry : c.below) stack.push_back(entry);
  for (const IndexVar& entry : c.group) stack.push_back(entry);

  EXPECT_EQ(enumerate(t, stack, c.group.size()), c.visits);
  // Checked for successful cases too, so a stray message fails a case even when its visits are
  // right.
  EXPECT_EQ(t.err(), c.err);
  // The enclosing entries are read, never moved.
  for (size_t k = 0; k < c.below.size(); ++k) {
    EXPECT_EQ(stack[k].value, c.below[k].value);
    EXPECT_EQ(stack[k].bound, c.below[k].bound);
  }
}

// The generated names must be unique and hold no blanks or punctuation. Two descriptions that
// differ only in punctuation would therefore collide.
INSTANTIATE_TEST_SUITE_P(Groups, Odometer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OdometerCase>& param_info) {
                           // "a single value" becomes "ASingleValue".
                           std::string name;
                           bool word_start = true;
                           for (const char* s = param_info.param.what; *s != '\0'; ++s) {
                             // isalnum and toupper are undefined for negative values other than
                             // EOF, which a plain char may hold.
                             unsigned char ch = static_cast<unsigned char>(*s);
                             if (!isalnum(ch)) {
                               // A run of blanks or punctuation is dropped as a whole and only
                               // marks the next letter for a capital, so "the triangle: a text"
                               // becomes "TheTriangleAText".
                               word_start = true;
                               continue;
                             }
                             name += static_cast<char>(word_start ? toupper(ch) : ch);
                             word_start = false;
                           }
                           return name;
                         });

TEST(Odometer, StartingBindsEachEntryAtItsLowBound) {
  TestContext t;
  // The bounds of k depend on i, which has to be started first: i = 2 gives k the range 6 to 8.
  // The group size of 2 leaves o outside, so its 9 must survive.
  IndexStack stack{bound_index("o", 9), fixed_index("i", 2, 5), text_index("k", "i*3", "i*4")};
  ASSERT_TRUE(start_indexes(t.ctx, t.ctx.constants, stack, 2));
  EXPECT_EQ(stack[1].bound, 1);
  EXPECT_EQ(stack[1].value, 2);
  EXPECT_EQ(stack[2].low, 6);
  EXPECT_EQ(stack[2].high, 8);
  EXPECT_EQ(stack[2].value, 6);
  EXPECT_EQ(stack[0].value, 9);
}

// With n = 0 the start succeeds, no range can be empty and the first step is already kDone. A loop
// like the one in enumerate thus runs its body exactly once.
TEST(Odometer, AnEmptyGroupIsOneCombination) {
  TestContext t;
  IndexStack stack{bound_index("o", 1)};
  EXPECT_TRUE(start_indexes(t.ctx, t.ctx.constants, stack, 0));
  EXPECT_TRUE(ranges_nonempty(stack, 0));
  EXPECT_EQ(next_indexes(t.ctx, t.ctx.constants, stack, 0), Step::kDone);
  EXPECT_EQ(stack[0].value, 1);
}

TEST(Odometer, OnlyTheTopEntriesAreTestedForEmptyRanges) {
  // An empty range below the group belongs to no wheel of it.
  IndexStack stack{fixed_index("o", 3, 1), fixed_index("i", 1, 2)};
  // The group size alone decides which ranges count: 1 reaches only i, while 2 also takes in o,
  // whose low bound 3 lies above its high bound 1.
  EXPECT_TRUE(ranges_nonempty(stack, 1));
  EXPECT_FALSE(ranges_nonempty(stack, 2));
}

TEST(IndexListing, ShowsValueAndBoundsOfEveryEntryFromTheTop) {
  TestContext t;
  IndexStack stack{fixed_index("i", 1, 3), text_index("k", "1", "i")};
  // Nothing is started here, so the state of k is filled in by hand. In the expected lines the
  // bound flag comes before the value, and before the two bounds stands a number that is 0 for the
  // text range k and 1 for the fixed range i.
  stack[1].bound = 1;
  stack[1].value = 2;
  stack[1].low = 1;
  stack[1].high = 4;
  print_indexes(t.ctx.stdout_sink, whole_list(stack));
  EXPECT_EQ(t.out(),
            "k has value: 1 2 has bounds: 0 1 4\n"
            "i has value: 0 0 has bounds: 1 1 3\n");
}

}  // namespace
