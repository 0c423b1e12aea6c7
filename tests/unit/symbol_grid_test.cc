// Declarations kept whole as grids, side by side with plain entries: every
// lookup, walk and listing must be what one entry per name would give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/symbol_table.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

// A table built from a script of declarations, in order: a plain entry
// (`ranges` empty) or a grid over `ranges`, with value `value` for every
// entry when `valued`.
struct Declared {
  std::string name;
  std::vector<GridRange> ranges;
  bool valued;
  double value;
};

struct Tables {
  explicit Tables(const std::vector<Declared>& script, bool keeps_values = true,
                  const NameHash& key = name_hash_key(kFixedHashSeed))
      : table(key) {
    for (const Declared& d : script) {
      if (d.ranges.empty()) {
        Symbol s = symbol_new(d.name);
        s.has_value = d.valued;
        s.value = d.value;
        EXPECT_TRUE(symbol_append(t.ctx, table, s));
        continue;
      }
      uint32_t grid;
      EXPECT_TRUE(grid_begin(t.ctx, table, d.name, d.ranges, keeps_values, false, grid));
      if (d.valued) {
        size_t all = grid_combinations(d.ranges, SIZE_MAX);
        for (size_t k = 0; k < all; ++k) EXPECT_TRUE(grid_append(t.ctx, table, grid, d.value + k));
      } else {
        EXPECT_TRUE(grid_fill(t.ctx, table, grid, table.grids[grid].combinations));
      }
    }
  }
  TestContext t;
  SymbolTable table;
};

struct GridLookup {
  const char* name;
  bool found;
  double value;  // when found: the entry's value (grid entries count up from the declared one)
};

// Looks each name up while the table is a list and again once it is sealed;
// the table is left sealed.
void expect_lookups(SymbolTable& table, const std::vector<GridLookup>& lookups) {
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase == 0 ? "declarations" : "hashed");
    for (const GridLookup& l : lookups) {
      Found found = find_symbol(table, l.name);
      EXPECT_EQ(static_cast<bool>(found), l.found) << l.name;
      if (found && l.found) {
        EXPECT_EQ(found.value, l.value) << l.name;
      }
      LookupHint hint;
      Found again = find_symbol(table, l.name, hint);
      EXPECT_EQ(static_cast<bool>(again), l.found) << l.name << " with a hint";
    }
    if (phase == 0) seal_table(table);
  }
}

TEST(SymbolGrid, NamesAreReadBackExactlyAsTheyAreWritten) {
  Tables t({{"x", {{1, 2}, {-1, 1}}, true, 10}});
  expect_lookups(t.table, {{"x_1_-1", true, 10},
                           {"x_1_0", true, 11},
                           {"x_2_1", true, 15},
                           {"x_01_0", false, 0},  // no leading zero
                           {"x_1_-0", false, 0},  // no "-0"
                           {"x_1_00", false, 0},
                           {"x_3_0", false, 0},    // outside a range
                           {"x_1", false, 0},      // too few subscripts
                           {"x_1_0_1", false, 0},  // too many
                           {"x_1_0_", false, 0},
                           {"x__1_0", false, 0},
                           {"x_1__0", false, 0},
                           {"x_+1_0", false, 0},
                           {"x_1_99999999999", false, 0},
                           {"X_1_0", false, 0},
                           {"x", false, 0}});
}

TEST(SymbolGrid, TheFirstDeclarationUnderANameWinsInEitherOrder) {
  Tables t({{"a", {{1, 3}}, true, 1},             // a_1..a_3 = 1, 2, 3
            {"a_2", {}, true, 50},                // hidden by the grid
            {"b_2", {}, true, 60},                // hides the grid's b_2
            {"b", {{1, 3}}, true, 7},             // b_1..b_3 = 7, 8, 9
            {"c", {{1, 2}}, true, 20},            // c_1, c_2 = 20, 21
            {"c", {{2, 3}}, true, 30},            // c_2 hidden; c_3 = 31
            {"d_1", {{1, 2}}, true, 40},          // d_1_1, d_1_2 = 40, 41
            {"d", {{1, 1}, {1, 2}}, true, 90}});  // all hidden by d_1[...]
  expect_lookups(t.table, {{"a_2", true, 2},
                           {"b_2", true, 60},
                           {"b_3", true, 9},
                           {"c_2", true, 21},
                           {"c_3", true, 31},
                           {"d_1_2", true, 41},
                           {"d_1", false, 0}});
}

TEST(SymbolGrid, AStemOfManySuffixLikePartsIsStillFound) {
  std::string stem = "s";
  for (int i = 0; i < 40; ++i) stem += "_1";
  Tables t({{stem, {{1, 2}, {1, 2}}, true, 5}});
  expect_lookups(t.table,
                 {{(stem + "_2_1").c_str(), true, 7}, {(stem + "_3_1").c_str(), false, 0}});
}

TEST(SymbolGrid, AGridStandsAloneOnlyWhenNoOtherNameCanMeetItsNames) {
  Tables t({{"x", {{1, 2}}, true, 1},
            {"y", {{1, 2}}, true, 1},
            {"y_1", {}, true, 5},  // meets y_1
            {"z", {{1, 2}}, true, 1},
            {"z", {{1, 2}, {1, 2}}, true, 1},  // the same stem with other subscripts
            {"w", {{1, 2}}, true, 1},
            {"wide", {}, true, 1}});  // not at a '_': cannot meet w's names
  seal_table(t.table);
  EXPECT_GE(sole_grid(t.table, "x", 1), 0);
  EXPECT_LT(sole_grid(t.table, "x", 2), 0);
  EXPECT_LT(sole_grid(t.table, "y", 1), 0);
  EXPECT_LT(sole_grid(t.table, "z", 1), 0);
  EXPECT_LT(sole_grid(t.table, "z", 2), 0);
  EXPECT_GE(sole_grid(t.table, "w", 1), 0);
  int x = sole_grid(t.table, "x", 1);
  int two[] = {2};
  int three[] = {3};
  EXPECT_EQ(find_in_grid(t.table, x, two).value, 2);
  EXPECT_FALSE(find_in_grid(t.table, x, three));
}

TEST(SymbolGrid, WalksAndListingsGoInDeclarationOrder) {
  Tables t({{"n", {}, false, 0}, {"g", {{0, 1}, {1, 2}}, false, 0}, {"m", {}, true, 4}});
  TablePlace from;
  std::vector<std::string> asked;
  double next = 1;
  ASSERT_TRUE(fill_values(t.table, from, [&](auto& name, double& value) {
    asked.emplace_back(name());
    value = next++;
    return true;
  }));
  EXPECT_EQ(asked, (std::vector<std::string>{"n", "g_0_1", "g_0_2", "g_1_1", "g_1_2"}));
  EXPECT_TRUE(from == table_end(t.table));
  print_symbols(t.t.out_sink, t.table);
  EXPECT_EQ(t.t.out(),
            "n 1 1.000000\n"
            "g_0_1 1 2.000000\n"
            "g_0_2 1 3.000000\n"
            "g_1_1 1 4.000000\n"
            "g_1_2 1 5.000000\n"
            "m 1 4.000000\n");
}

TEST(SymbolGrid, AGridOfVariablesKeepsNoValues) {
  Tables t({{"x", {{1, 2}}, false, 0}}, false);
  print_symbols(t.t.out_sink, t.table);
  EXPECT_EQ(t.t.out(), "x_1 0 0.000000\nx_2 0 0.000000\n");
  Found found = find_symbol(t.table, "x_2");
  EXPECT_TRUE(found);
  EXPECT_FALSE(found.has_value);
}

TEST(SymbolGrid, ValuesAppendedSinceAPlaceAreSeen) {
  TestContext t;
  SymbolTable table;
  uint32_t grid;
  ASSERT_TRUE(grid_begin(t.ctx, table, "c", {{1, 3}}, true, false, grid));
  ASSERT_TRUE(grid_append(t.ctx, table, grid, 1));
  TablePlace seen = table_end(table);
  EXPECT_FALSE(valued_since(table, seen, "c_1"));  // seen already
  EXPECT_FALSE(valued_since(table, seen, "c_2"));  // not there yet
  ASSERT_TRUE(grid_append(t.ctx, table, grid, 2));
  EXPECT_TRUE(valued_since(table, seen, "c_2"));
  EXPECT_FALSE(valued_since(table, seen, "c_3"));
  EXPECT_TRUE(valued_since(table, TablePlace{}, "c_1"));
}

// A ragged grid y[i, j] over i = 1..4, its rows j = 1..3, an empty one
// (3..2), -1..0 and, cut short, 5..9 with two entries; values count up
// from 1. Then a plain entry under a name it holds.
struct Ragged {
  Ragged() {
    uint32_t grid;
    EXPECT_TRUE(grid_begin(t.ctx, table, "y", {{1, 4}}, true, true, grid));
    double value = 0;
    for (GridRange row : std::vector<GridRange>{{1, 3}, {3, 2}, {-1, 0}, {5, 9}}) {
      EXPECT_TRUE(grid_add_row(t.ctx, table, grid, row.low, row.high));
      int last = row.low == 5 ? 6 : row.high;
      for (int j = row.low; j <= last; ++j) EXPECT_TRUE(grid_append(t.ctx, table, grid, ++value));
    }
    Symbol plain = symbol_new("y_3_0");
    plain.has_value = 1;
    plain.value = 50;
    EXPECT_TRUE(symbol_append(t.ctx, table, plain));
  }
  TestContext t;
  SymbolTable table;
};

TEST(SymbolGrid, ARaggedGridHoldsTheEntriesOfItsRowsOnly) {
  Ragged r;
  expect_lookups(r.table, {{"y_1_1", true, 1},
                           {"y_1_3", true, 3},
                           {"y_1_0", false, 0},
                           {"y_1_4", false, 0},
                           {"y_2_2", false, 0},  // the empty row
                           {"y_2_3", false, 0},
                           {"y_3_-1", true, 4},
                           {"y_3_0", true, 5},  // the grid's, declared first
                           {"y_3_1", false, 0},
                           {"y_4_5", true, 6},
                           {"y_4_6", true, 7},
                           {"y_4_7", false, 0},  // past the entries so far
                           {"y_5_5", false, 0},
                           {"y_0_1", false, 0},
                           {"y_1", false, 0}});
  int in_row[] = {4, 6};
  int past[] = {4, 7};
  int empty[] = {2, 2};
  EXPECT_EQ(find_in_grid(r.table, 0, in_row).value, 7);
  EXPECT_FALSE(find_in_grid(r.table, 0, past));
  EXPECT_FALSE(find_in_grid(r.table, 0, empty));
  EXPECT_FALSE(grid_range_holds(r.table, 0, 0, 1, 4));
}

TEST(SymbolGrid, ARaggedGridIsWalkedRowByRow) {
  Ragged r;
  print_symbols(r.t.out_sink, r.table);
  EXPECT_EQ(r.t.out(),
            "y_1_1 1 1.000000\n"
            "y_1_2 1 2.000000\n"
            "y_1_3 1 3.000000\n"
            "y_3_-1 1 4.000000\n"
            "y_3_0 1 5.000000\n"
            "y_4_5 1 6.000000\n"
            "y_4_6 1 7.000000\n"
            "y_3_0 1 50.000000\n");
  // A walk that begins inside a row, after the empty one.
  std::vector<std::string> names;
  walk_grid(r.table, r.table.grids[0], 4, [&](GridEntryName& name, size_t) {
    names.emplace_back(name());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"y_3_0", "y_4_5", "y_4_6"}));
  // Names asked for now and then follow the walk, across the empty row.
  names.clear();
  walk_grid(r.table, r.table.grids[0], 0, [&](GridEntryName& name, size_t k) {
    if (k == 1 || k == 5) names.emplace_back(name());
    if (k == 5) names.emplace_back(name());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"y_1_2", "y_4_5", "y_4_5"}));
}

}  // namespace

namespace {

// Under a key whose point is 0 a name hashes by its last byte alone: all
// four names below share one hash, and so do the fingerprints of the grids.
TEST(SymbolGrid, NamesWhoseHashesCollideAreEachKnown) {
  NameHash colliding{0, 0};
  ASSERT_EQ(name_hash(colliding, "yaczfa"), name_hash(colliding, "glbppa"));
  ASSERT_EQ(name_hash(colliding, "gmexfa"), name_hash(colliding, "ybfrpa"));
  Tables t({{"yaczfa", {{1, 3}}, true, 1},
            {"glbppa", {{1, 3}}, true, 10},
            {"gmexfa", {}, true, 4},
            {"ybfrpa", {}, true, 5}},
           true, colliding);
  for (const char* name : {"yaczfa", "glbppa", "gmexfa", "ybfrpa"}) {
    EXPECT_TRUE(may_hold_names_of(t.table, name)) << name;
  }
  expect_lookups(t.table, {{"glbppa_2", true, 11}, {"yaczfa_3", true, 3}, {"ybfrpa", true, 5}});
  EXPECT_LT(sole_grid(t.table, "glbppa", 1), 0);  // a shared fingerprint: looked up by name
}

}  // namespace

// The values a row reads from a span are the ones each lookup in it finds,
// and they go as far as the span and the entries with a value go (and,
// read in place, their block): along the last subscript and along the
// first, over grids whose values start off a block's edge and cross it
// within a row, and one whose last row has values for a part.
TEST(SymbolGrid, SpanValuesAreTheSpansEntries) {
  TestContext t;
  SymbolTable table(name_hash_key(kFixedHashSeed));
  struct Grid {
    std::vector<GridRange> ranges;
    size_t valued;  // entries with a value, from the first
  };
  const Grid grids[] = {
      {{{1, 2}, {1, 100}}, 200},
      {{{1, 3}, {1, 5000}}, 15000},
      {{{1, 2}, {0, 9}}, 13},
  };
  std::vector<uint32_t> numbers;
  for (const Grid& g : grids) {
    uint32_t grid;
    ASSERT_TRUE(grid_begin(t.ctx, table, "g" + std::to_string(numbers.size()), g.ranges, true,
                           false, grid));
    for (size_t k = 0; k < g.valued; ++k) ASSERT_TRUE(grid_append(t.ctx, table, grid, 0.5 + k));
    ASSERT_TRUE(grid_fill(t.ctx, table, grid, grid_combinations(g.ranges, SIZE_MAX)));
    numbers.push_back(grid);
  }
  for (size_t n = 0; n < numbers.size(); ++n) {
    const int grid = static_cast<int>(numbers[n]);
    const SymbolGrid& g = table.grids[numbers[n]];
    for (uint32_t p = 0; p < 2; ++p) {
      const GridRange along = grids[n].ranges[p];
      const GridRange other = grids[n].ranges[1 - p];
      for (int fixed = other.low - 1; fixed <= other.high + 1; fixed += other.high > 50 ? 999 : 1) {
        int values[2];
        values[1 - p] = fixed;
        values[p] = along.low;
        GridSpan span;
        ASSERT_TRUE(grid_span_along(table, g, values, p, span));
        for (int v = along.low - 1; v <= along.high + 1; ++v) {
          SCOPED_TRACE("grid " + std::to_string(n) + " along " + std::to_string(p) + ", other " +
                       std::to_string(fixed) + ", from " + std::to_string(v));
          // Each entry of the span is the one its subscripts name.
          values[p] = v;
          Found entry = find_in_span(table, grid, span, v);
          Found named = find_in_grid(table, grid, values);
          ASSERT_EQ(static_cast<bool>(entry), static_cast<bool>(named));
          if (entry) {
            ASSERT_EQ(entry.has_value, named.has_value);
            if (entry.has_value) {
              ASSERT_EQ(entry.value, named.value);
            }
          }
          const SpanValues side = span_values(table, grid, span, v);
          for (int64_t u = v; u <= side.last; ++u) {
            Found at = find_in_span(table, grid, span, static_cast<int>(u));
            ASSERT_TRUE(at && at.has_value);
            ASSERT_EQ(span_value(table, side, static_cast<size_t>(u - v)), at.value);
          }
          // Where they end: the span's end, an entry without a value, or a
          // block's edge where they are read in place.
          const auto next = static_cast<int>(side.last + 1);
          Found after = find_in_span(table, grid, span, next);
          size_t offset;
          bool edge = side.in_place != nullptr && span_position(span, next, offset) &&
                      (g.first_value + offset) % SymbolTable::kBlockSize == 0;
          EXPECT_TRUE(!after || !after.has_value || edge) << "ends at " << side.last;
        }
      }
    }
  }
}
