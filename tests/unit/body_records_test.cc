// The records of bodies: a body is recorded at its second expansion and
// replayed for the combinations after.
#include <gtest/gtest.h>

#include <string>

#include "output/expander.h"
#include "output/term_writer.h"
#include "run_in_process.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

struct BodyFixture {
  explicit BodyFixture(const std::string& text) {
    t.ctx.line_buffer = text;
    push_index(t.ctx.indexes, fixed_index("i", 1, 3));
  }
  std::string expand() {
    char* cursor = t.ctx.line_buffer.data();
    bool written = false;
    EXPECT_TRUE(expand_statement(t.ctx, cursor, written));
    EXPECT_TRUE(written);
    EXPECT_TRUE(put_operator(t.ctx.writer, ';'));
    EXPECT_TRUE(flush_pending(t.ctx.writer));
    return t.out();
  }
  TestContext t;
};

TEST(BodyRecords, ABodyOfNamesIsRecordedOnceAndReplayed) {
  BodyFixture f("Sum([i]; x[i] - y) < 1");
  EXPECT_EQ(f.expand(), "x_1-y+\nx_2-y+\nx_3-y<1;\n");
  ASSERT_EQ(f.t.ctx.expander.bodies.size(), 1u);
  EXPECT_EQ(f.t.ctx.expander.bodies[0].item_count, 3u);  // x[i], '-', y
  clear_body_records(f.t.ctx.expander);
  EXPECT_TRUE(f.t.ctx.expander.bodies.empty());
}

// Bodies with constructs in them are recorded too: the constructs are
// expanded again from their places, and a body inside one is recorded at its
// second expansion, during a replay (here x[i] of the If, at i = 3). A body
// expanded only once is read as text and never recorded.
TEST(BodyRecords, ABodyWithConstructsIsRecordedAndReplayed) {
  struct Case {
    const char* text;
    const char* out;
    size_t records;
  };
  for (const Case& c : {
           Case{"Sum([i]; (i) x[i]) < 1", "1.000000x_1+\n2.000000x_2+\n3.000000x_3<1;\n", 1},
           Case{"Sum([i]; y + If(i - 1; x[i])) < 1", "y+\ny+\nx_2+\ny+\nx_3<1;\n", 2},
           Case{"Sum([i]; y + If(i - 2; x[i])) < 1", "y+\ny+\ny+\nx_3<1;\n", 1},
           Case{"Sum([i = 1:1]; x[i] + If(1; y)) < 1", "x_1+\ny<1;\n", 0},
           Case{"Sum([i]; Sum([j = 1:i]; x[j]) int) < 1",
                "x_1+\nint+\nx_1+\nx_2+\nint+\nx_1+\nx_2+\nx_3+\nint<1;\n", 2},
           // A group inside a replayed body keeps its separator.
           Case{"ForAll([i]; ForAll([j = 1:2]; x[i,j] <= i) + Sum([j = 1:2]; x[j]) >= 0)",
                "x_1_1<=1.000000;\nx_1_2<=1.000000;\n+\nx_1+\nx_2>=0;\n"
                "x_2_1<=2.000000;\nx_2_2<=2.000000;\n+\nx_1+\nx_2>=0;\n"
                "x_3_1<=3.000000;\nx_3_2<=3.000000;\n+\nx_1+\nx_2>=0;\n",
                3},
       }) {
    SCOPED_TRACE(c.text);
    BodyFixture f(c.text);
    EXPECT_EQ(f.expand(), c.out);
    EXPECT_EQ(f.t.ctx.expander.bodies.size(), c.records);
    f.t.ctx.plain = true;
    f.t.ctx.expander = ExpanderState{};
    EXPECT_EQ(f.expand(), std::string(c.out) + c.out);
  }
}

// A plain number of the text is replayed from its site: written as it stands
// unless it folds with a neighbour, and one too long for the site's text
// room the way every other name goes.
TEST(BodyRecords, APlainNumberIsReplayedAsItStands) {
  const std::string long_number = "1" + std::string(99, '0');
  struct Case {
    std::string text;
    std::string out;
  };
  for (const Case& c : {
           Case{"Sum([i]; x[i] - 007 <= 2.50) >= 0",
                "x_1-007<=2.50+\nx_2-007<=2.50+\nx_3-007<=2.50>=0;\n"},
           Case{"Sum([i]; 3 2 x[i] + 0.5 * 4 y)",
                "6.000000x_1+\n2.000000y+\n6.000000x_2+\n"
                "2.000000y+\n6.000000x_3+\n2.000000y;\n"},
           Case{"Sum([i]; " + long_number + " x[i])",
                long_number + "x_1+\n" + long_number + "x_2+\n" + long_number + "x_3;\n"},
       }) {
    SCOPED_TRACE(c.text);
    BodyFixture f(c.text);
    EXPECT_EQ(f.expand(), c.out);
    EXPECT_EQ(f.t.ctx.expander.bodies.size(), 1u);
    f.t.ctx.plain = true;
    f.t.ctx.expander = ExpanderState{};
    EXPECT_EQ(f.expand(), c.out + c.out);
  }
}

// A parenthesised value of a recorded body goes by its plan from the second
// combination on, and an `If` by the plan of its condition and its body by
// the body's record once it has one. Where a plan gives up, or an `If`'s
// body is first expanded late, the output is what the plain mode (the
// second run of each) writes and says, in the same place.
TEST(BodyRecords, AConstructByItsPlanSaysWhatItsTextSays) {
  struct Case {
    const char* model;
    const char* out;
    const char* err;
    int status;
  };
  for (const Case& c : {
           // At q = 2 the body of the inner Sum goes by its program, whose plan
           // meets the division by zero.
           Case{"index: i = 1:6\nvar: x[i]\nmax: Sum([q = 1:2]; Sum([i]; (12 / (i - 4)) x[i]));\n",
                "max: -4.000000x_1\n-6.000000x_2\n-12.000000x_3+\n0.000000x_4+\n12.000000x_5+\n"
                "6.000000x_6\n-4.000000x_1\n-6.000000x_2\n-12.000000x_3+\n0.000000x_4+\n"
                "12.000000x_5+\n6.000000x_6;\n",
                "tarnflux:(null):3: an attempt to divide by zero: 12.000000/0.000000"
                "tarnflux:(null):3: an attempt to divide by zero: 12.000000/0.000000",
                0},
           Case{"index: i = 1:4\nvar: x[i]\nmax: Sum([i]; (12 / (i - 2)) x[i]);\n",
                "max: -12.000000x_1+\n0.000000x_2+\n12.000000x_3+\n6.000000x_4;\n",
                "tarnflux:(null):3: an attempt to divide by zero: 12.000000/0.000000", 0},
           Case{"index: i = 1:3\nindex: j = 1:5\nconst: c[i] = {i * i}\nvar: x[i, j]\n"
                "max: Sum([i]; Sum([j]; (c[i] * 10 + j) x[i,j]));\n",
                "max: 11.000000x_1_1+\n12.000000x_1_2+\n13.000000x_1_3+\n14.000000x_1_4+\n"
                "15.000000x_1_5+\n41.000000x_2_1+\n42.000000x_2_2+\n43.000000x_2_3+\n"
                "44.000000x_2_4+\n45.000000x_2_5+\n91.000000x_3_1+\n92.000000x_3_2+\n"
                "93.000000x_3_3+\n94.000000x_3_4+\n95.000000x_3_5;\n",
                "", 0},
           Case{"index: i = 1:3\nconst: c[i = 1:2] = {5}\nvar: x[i]\n"
                "max: Sum([i]; (c[i] + 1) x[i]);\n",
                "max: 6.000000x_1+\n6.000000x_2", "tarnflux:(null):4: cannot evaluate symbol c_3\n",
                1},
           Case{"index: i = 1:4\nvar: x[i]\nmax: Sum([i]; If(12 / (i - 2); x[i]));\n",
                "max: x_1+\nx_3+\nx_4;\n",
                "tarnflux:(null):3: an attempt to divide by zero: 12.000000/0.000000", 0},
           Case{"index: i = 1:4\nvar: x[i]\n"
                "max: Sum([i]; If(i - 1; x[i]) + If((i - 3) * 2; 2 x[i]));\n",
                "max: +\n2x_1+\nx_2+\n2x_2+\nx_3+\nx_4+\n2x_4;\n", "", 0},
           Case{"index: i = 1:3\nconst: c[i = 1:2] = {i - 1}\nvar: x[i]\n"
                "max: Sum([i]; If(c[i]; x[i]) + x[i]);\n",
                "max: +\nx_1+\nx_2+\nx_2", "tarnflux:(null):4: cannot evaluate symbol c_3\n", 1},
           Case{"index: i = 1:3\nindex: j = 1:3\nvar: y[i, j]\n"
                "max: Sum([i]; If(i - 2; Sum([j = 1:i]; If(j - 1; (i * 10 + j) y[i,j]))));\n",
                "max: 32.000000y_3_2+\n33.000000y_3_3;\n", "", 0},
       }) {
    SCOPED_TRACE(c.model);
    Outcome o = translate(c.model);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.status, c.status);
  }
}

TEST(BodyRecords, NoneInThePlainMode) {
  BodyFixture f("Sum([i]; x[i] - y) < 1");
  f.t.ctx.plain = true;
  EXPECT_EQ(f.expand(), "x_1-y+\nx_2-y+\nx_3-y<1;\n");
  EXPECT_TRUE(f.t.ctx.expander.bodies.empty());
}

}  // namespace

// Text read once teaches nothing: the statement's own items and a body met
// once keep no name site and no plan (a group's ranges, read at each start,
// keep theirs), so a long statement costs no memory a name; a body met twice
// learns both.
TEST(BodyRecords, TextReadOnceKeepsNoSiteAndNoPlan) {
  BodyFixture top("x[1] + (2 + 3) y[2] + If(1; z[2]) < 1");
  EXPECT_EQ(top.expand(), "x_1+\n5.000000y_2+\nz_2<1;\n");
  EXPECT_TRUE(top.t.ctx.name_cache.sites.empty());
  EXPECT_TRUE(top.t.ctx.plans.plans.empty());

  BodyFixture once("Sum([i = 2:2]; x[i + 1] + (i * 2) y) < 1");
  EXPECT_EQ(once.expand(), "x_3+\n4.000000y<1;\n");
  EXPECT_TRUE(once.t.ctx.name_cache.sites.empty());

  BodyFixture twice("Sum([i = 2:3]; x[i + 1] + (i * 2) y) < 1");
  EXPECT_EQ(twice.expand(), "x_3+\n4.000000y+\nx_4+\n6.000000y<1;\n");
  EXPECT_EQ(twice.t.ctx.name_cache.sites.size(), 2u);
  EXPECT_GT(twice.t.ctx.plans.plans.size(), once.t.ctx.plans.plans.size());

  // The parenthesised value keeps a plan only where its body is read again.
  auto plan_of_value = [](BodyFixture& f) {
    const char* value = f.t.ctx.line_buffer.data() + f.t.ctx.line_buffer.find("(i * 2)") + 1;
    return f.t.ctx.plans.places.get(f.t.ctx.line_buffer, value);
  };
  EXPECT_EQ(plan_of_value(once), 0);
  EXPECT_GT(plan_of_value(twice), 0);
}

// A body too long to record is read from its text at every combination,
// as the first time, and keeps no site: its record would take some 40
// bytes a byte of its text. One of exactly that length is recorded.
TEST(BodyRecords, ABodyTooLongIsReadFromItsTextEachTime) {
  const size_t longest = size_t{4} << 20;
  struct Case {
    size_t blanks;
    size_t records;
  };
  for (const Case& c : {Case{longest - 12, 1}, Case{longest, 0}}) {
    SCOPED_TRACE(c.blanks);
    BodyFixture f("Sum([i]; x[i] + y[i]" + std::string(c.blanks, ' ') + ") < 1");
    EXPECT_EQ(f.expand(), "x_1+\ny_1+\nx_2+\ny_2+\nx_3+\ny_3<1;\n");
    EXPECT_EQ(f.t.ctx.expander.bodies.size(), c.records);
    EXPECT_EQ(f.t.ctx.name_cache.sites.size(), 2 * c.records);
  }
}
