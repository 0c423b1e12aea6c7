// The records of bodies: a body is recorded at its first expansion and
// replayed for the combinations after.
#include <gtest/gtest.h>

#include <string>

#include "output/expander.h"
#include "output/term_writer.h"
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
// expanded again from their places, and a body inside one that is first
// expanded during a replay (here x[i] of the If, at i = 3) is recorded then.
TEST(BodyRecords, ABodyWithConstructsIsRecordedAndReplayed) {
  struct Case {
    const char* text;
    const char* out;
    size_t records;
  };
  for (const Case& c : {
           Case{"Sum([i]; (i) x[i]) < 1", "1.000000x_1+\n2.000000x_2+\n3.000000x_3<1;\n", 1},
           Case{"Sum([i]; y + If(i - 2; x[i])) < 1", "y+\ny+\ny+\nx_3<1;\n", 2},
           Case{"Sum([i]; Sum([j = 1:i]; x[j]) int) < 1",
                "x_1+\nint+\nx_1+\nx_2+\nint+\nx_1+\nx_2+\nx_3+\nint<1;\n", 2},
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

TEST(BodyRecords, NoneInThePlainMode) {
  BodyFixture f("Sum([i]; x[i] - y) < 1");
  f.t.ctx.plain = true;
  EXPECT_EQ(f.expand(), "x_1-y+\nx_2-y+\nx_3-y<1;\n");
  EXPECT_TRUE(f.t.ctx.expander.bodies.empty());
}

}  // namespace
