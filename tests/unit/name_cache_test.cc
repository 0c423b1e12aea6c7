// The name sites of a statement: what a name at one place is, learnt at its
// first reading and used at every later one to build its flat name without
// reading the text again.
#include "output/name_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "test_context.h"

using namespace tarnflux;

namespace {

// The statement `text` in the buffer, an index i bound to 2 on the
// expander's list and a constant n = 4.
struct SiteFixture {
  explicit SiteFixture(const std::string& text) {
    t.ctx.line_buffer = text;
    add_constant(t.ctx, t.ctx.constants, "n", 4);
    push_index(t.ctx.expander.current, bound_index("i", 2));
  }
  // Reads the name at offset `at`: its flat name, or "!" after a failure.
  std::string read(size_t at) {
    char* cursor = t.ctx.line_buffer.data() + at;
    std::string scratch;
    std::string_view flat;
    NameSite* site =
        read_name_at(t.ctx, t.ctx.name_cache, t.ctx.expander.current, cursor, scratch, flat);
    if (site == nullptr) return "!";
    last = site;
    if (site->direct) return std::string(direct_flat_name(t.ctx.name_cache, *site, scratch));
    return std::string(flat);
  }
  TestContext t;
  NameSite* last = nullptr;
};

TEST(NameCache, ASiteIsLearntOnceAndBuildsTheNameOfEachCombination) {
  SiteFixture f("x[i, n - 1, 7] + y");
  EXPECT_EQ(f.read(0), "x_2_3_7");
  ASSERT_EQ(f.t.ctx.name_cache.sites.size(), 1u);
  EXPECT_EQ(f.last->kind, NameSite::Kind::kName);
  EXPECT_TRUE(is_known_name(f.t.ctx, f.t.ctx.name_cache, f.t.ctx.line_buffer.data()));
  // A later combination: the site serves, the index's new value is read.
  f.t.ctx.expander.current[0].value = 0 - 5;
  EXPECT_EQ(f.read(0), "x_-4_3_7");
  EXPECT_EQ(f.t.ctx.name_cache.sites.size(), 1u);
  // Another place is another site; forgetting the statement forgets both.
  EXPECT_EQ(f.read(17), "y");
  EXPECT_EQ(f.t.ctx.name_cache.sites.size(), 2u);
  clear_name_cache(f.t.ctx.name_cache);
  EXPECT_FALSE(is_known_name(f.t.ctx, f.t.ctx.name_cache, f.t.ctx.line_buffer.data()));
  EXPECT_EQ(f.t.err(), "");
}

TEST(NameCache, WhatAWordIs) {
  struct Case {
    const char* base;
    size_t subscripts;
    NameSite::Kind kind;
  };
  const Case cases[] = {
      {"x", 0, NameSite::Kind::kName},     {"x", 2, NameSite::Kind::kName},
      {"3x", 0, NameSite::Kind::kText},    {"2.5", 0, NameSite::Kind::kNumber},
      {"2.5", 1, NameSite::Kind::kText},   {".5", 0, NameSite::Kind::kNumber},
      {"", 0, NameSite::Kind::kText},      {"", 1, NameSite::Kind::kName},
      {"1.2.3", 0, NameSite::Kind::kText},
  };
  for (const Case& c : cases) {
    double number = 0;
    EXPECT_EQ(word_kind(c.base, c.subscripts, number), c.kind) << c.base << " " << c.subscripts;
  }
}

TEST(NameCache, NothingIsKeptInThePlainModeNorOutsideTheStatement) {
  SiteFixture f("x[i]");
  f.t.ctx.plain = true;
  EXPECT_EQ(f.read(0), "x_2");
  EXPECT_EQ(f.last, &f.t.ctx.name_cache.passing);
  EXPECT_TRUE(f.t.ctx.name_cache.sites.empty());
  f.t.ctx.plain = false;
  std::string elsewhere = "x[i]";
  char* cursor = elsewhere.data();
  std::string scratch;
  std::string_view flat;
  EXPECT_EQ(
      read_name_at(f.t.ctx, f.t.ctx.name_cache, f.t.ctx.expander.current, cursor, scratch, flat),
      &f.t.ctx.name_cache.passing);
  EXPECT_EQ(flat, "x_2");
}

TEST(NameCache, ASubscriptThatCannotBeEvaluatedFailsTheReading) {
  SiteFixture f("x[i / q]");
  EXPECT_EQ(f.read(0), "!");
  EXPECT_EQ(f.t.err(), "tarnflux:m.ixm:0: cannot evaluate symbol q\n");
}

}  // namespace
