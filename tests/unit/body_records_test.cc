// The records of bodies: a body of names and operators is recorded at its
// first expansion and replayed for the combinations after; a body with more
// in it is read from its text every time.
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

// Only the innermost bodies here are names and operators alone.
TEST(BodyRecords, ABodyWithMoreInItIsReadFromItsText) {
  struct Case {
    const char* text;
    size_t records;
  };
  for (const Case& c : {Case{"Sum([i]; (i) x[i]) < 1", 0}, Case{"Sum([i]; If(i - 2; x[i])) < 1", 1},
                        Case{"Sum([i]; Sum([j = 1:i]; x[j])) < 1", 1}}) {
    SCOPED_TRACE(c.text);
    BodyFixture f(c.text);
    f.expand();
    EXPECT_EQ(f.t.ctx.expander.bodies.size(), c.records);
  }
}

TEST(BodyRecords, NoneInThePlainMode) {
  BodyFixture f("Sum([i]; x[i] - y) < 1");
  f.t.ctx.plain = true;
  EXPECT_EQ(f.expand(), "x_1-y+\nx_2-y+\nx_3-y<1;\n");
  EXPECT_TRUE(f.t.ctx.expander.bodies.empty());
}

}  // namespace
