#include "tables/symbol_table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

struct Entry {
  std::string name;
  int has_value;
  double value;
};

void append_all(Context& ctx, SymbolTable& table, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    Symbol s = symbol_new(e.name);
    s.has_value = e.has_value;
    s.value = e.value;
    ASSERT_TRUE(symbol_append(ctx, table, s));
  }
}

struct Lookup {
  std::string name;
  int index;  // position of the entry found in declaration order; -1: none
};

// Every lookup finds the expected entry, while the table is a list and again
// after seal_table.
void check_lookups(const std::vector<Entry>& entries, const std::vector<Lookup>& lookups) {
  TestContext t;
  SymbolTable table;
  append_all(t.ctx, table, entries);
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase == 0 ? "list" : "hashed");
    for (const Lookup& l : lookups) {
      Found found = find_symbol(table, l.name);
      if (l.index < 0) {
        EXPECT_FALSE(found) << "name \"" << l.name << "\"";
        continue;
      }
      ASSERT_TRUE(found) << "name \"" << l.name << "\"";
      EXPECT_EQ(found.entry, &table.at(static_cast<size_t>(l.index)))
          << "name \"" << l.name << "\"";
      EXPECT_EQ(found.entry->name, l.name);
      const Entry& e = entries[static_cast<size_t>(l.index)];
      EXPECT_EQ(found.has_value, e.has_value != 0);
      EXPECT_EQ(found.value, e.value);
    }
    if (phase == 0) seal_table(table);
    EXPECT_TRUE(table.sealed);
  }
}

}  // namespace

TEST(SymbolTable, TheFirstEntryDeclaredUnderANameIsFound) {
  check_lookups({{"n", 1, 3}, {"m", 0, 0}, {"n", 1, 4}, {"x_1", 1, 5}, {"X_1", 1, 6}, {"m", 1, 8}},
                {
                    {"n", 0},
                    {"m", 1},  // the first m, still without a value, hides the later one
                    {"x_1", 3},
                    {"X_1", 4},  // names are case-sensitive
                    {"N", -1},
                    {"x_", -1},    // whole names only: no prefix ...
                    {"x_10", -1},  // ... and no longer name matches
                    {"", -1},
                });
}

TEST(SymbolTable, NamesOfTheSameBytesInAnotherOrderStayApart) {
  check_lookups({{"ab", 1, 1},
                 {"ba", 1, 2},
                 {"x_1_2", 1, 3},
                 {"x_2_1", 1, 4},
                 {"abc", 1, 5},
                 {"cab", 1, 6},
                 {"bca", 1, 7}},
                {{"ab", 0},
                 {"ba", 1},
                 {"x_1_2", 2},
                 {"x_2_1", 3},
                 {"abc", 4},
                 {"cab", 5},
                 {"bca", 6},
                 {"acb", -1},
                 {"x_12", -1}});
}

TEST(SymbolTable, NamesWithBytesAboveSevenBitsAreFoundLikeAnyOther) {
  // Their byte sum, taken as signed bytes, is negative.
  check_lookups({{"\xff\xfe", 1, 1},
                 {"\x80", 1, 2},
                 {"caf\xe9", 1, 3},
                 {"\xe9"
                  "fac",
                  1, 4},
                 {"\xff\xfe", 1, 5},
                 {"x_1", 1, 6}},
                {{"\xff\xfe", 0},
                 {"\x80", 1},
                 {"caf\xe9", 2},
                 {"\xe9"
                  "fac",
                  3},
                 {"x_1", 5},
                 {"\xfe\xff", -1},
                 {"\x81", -1},
                 {"caf\xc9", -1}});
}

TEST(SymbolTable, TheEmptyNameIsANameLikeAnyOther) {
  check_lookups({{"a", 1, 1}, {"", 1, 4}, {"", 1, 5}}, {{"", 1}, {"a", 0}, {"b", -1}});
}

TEST(SymbolTable, AnEmptyTableFindsNothing) {
  check_lookups({}, {{"", -1}, {"x", -1}, {"x_1", -1}});
  TestContext t;
  SymbolTable table;
  seal_table(table);
  print_symbols(t.out_sink, table);
  EXPECT_EQ(t.out(), "");
}

TEST(SymbolTable, KeepsItsOwnCopyOfEachName) {
  TestContext t;
  SymbolTable table;
  std::string name = "cost_1_2";
  Symbol s = symbol_new(name);
  s.has_value = 1;
  s.value = 9;
  ASSERT_TRUE(symbol_append(t.ctx, table, s));
  name.assign("garbage!");
  Found found = find_symbol(table, "cost_1_2");
  ASSERT_TRUE(found);
  EXPECT_EQ(found.entry->name, "cost_1_2");
  EXPECT_FALSE(find_symbol(table, "garbage!"));
}

TEST(PrintSymbols, OneLinePerEntryInDeclarationOrder) {
  TestContext t;
  SymbolTable table;
  append_all(t.ctx, table,
             {{"n", 1, 3},
              {"m", 0, 0},
              {"n", 1, 4},
              {"d_1_2", 1, -2.5},
              {"big", 1, 1234567.1234567},
              {"tiny", 1, 0.0000004},
              {"neg", 1, -0.0000004}});
  print_symbols(t.out_sink, table);
  EXPECT_EQ(t.out(),
            "n 1 3.000000\n"
            "m 0 0.000000\n"
            "n 1 4.000000\n"
            "d_1_2 1 -2.500000\n"
            "big 1 1234567.123457\n"
            "tiny 1 0.000000\n"
            "neg 1 -0.000000\n");
}

TEST(SymbolTable, AMillionNamesAreEachFoundAgain) {
  // Correctness at scale only; the speed is measured by the benchmarks.
  constexpr int kCount = 1000000;
  TestContext t;
  SymbolTable table;
  char buffer[32] = "c_";
  auto name_of = [&buffer](int i) {
    char* end = std::to_chars(buffer + 2, buffer + sizeof buffer, i).ptr;
    return std::string_view(buffer, static_cast<size_t>(end - buffer));
  };
  for (int i = 0; i < kCount; ++i) {
    Symbol s = symbol_new(name_of(i));
    s.has_value = 1;
    s.value = i;
    ASSERT_TRUE(symbol_append(t.ctx, table, s));
  }
  // A second entry under an early name must not shadow the first.
  Symbol again = symbol_new("c_7");
  again.has_value = 1;
  again.value = -1;
  ASSERT_TRUE(symbol_append(t.ctx, table, again));
  const Symbol* first = &table.at(0);
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase == 0 ? "list" : "hashed");
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
      Found found = find_symbol(table, name_of(i));
      if (!found || found.value != i || found.entry->name != name_of(i)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    Found seven = find_symbol(table, "c_7");
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven.value, 7);
    EXPECT_FALSE(find_symbol(table, "c_1000000"));
    EXPECT_FALSE(find_symbol(table, "c_-1"));
    EXPECT_EQ(find_symbol(table, "c_0").entry, first);  // entries never move
    if (phase == 0) seal_table(table);
  }
}

// The table keeps what it knows of every declared name while it grows: in
// tables of thousands of names, declared one after another, each is found
// again. (Several tables, so that no single arrangement of the names decides.)
TEST(SymbolTable, EveryDeclaredNameStaysFoundWhileTheTableGrows) {
  constexpr int kNames = 2000;
  for (char prefix = 'a'; prefix <= 'z'; ++prefix) {
    TestContext t;
    SymbolTable table;
    for (int i = 0; i < kNames; ++i) {
      std::string name = prefix + std::to_string(i);
      Symbol entry = symbol_new(name);
      entry.has_value = 1;
      entry.value = i;
      ASSERT_TRUE(symbol_append(t.ctx, table, entry));
    }
    for (int i = 0; i < kNames; ++i) {
      Found found = find_symbol(table, prefix + std::to_string(i));
      ASSERT_TRUE(found) << prefix << i;
      EXPECT_EQ(found.value, i);
    }
  }
}

// A hint only saves the hashing: over a triangle `y_t_u` (u from t up)
// declared row by row, with one name declared twice, every walk through it
// (rows, columns, backwards, a diagonal, names that are missing) finds with
// one hint of its own what a lookup without a hint finds.
TEST(SymbolTable, AHintedLookupFindsWhatALookupWithoutAHintFinds) {
  constexpr int kSize = 12;
  TestContext t;
  SymbolTable table;
  auto name = [](int a, int b) { return "y_" + std::to_string(a) + "_" + std::to_string(b); };
  double value = 0;
  for (int a = 1; a <= kSize; ++a) {
    for (int b = a; b <= kSize; ++b) {
      std::string flat = name(a, b);  // the entry keeps a view of it until appended
      Symbol entry = symbol_new(flat);
      entry.has_value = 1;
      entry.value = ++value;
      ASSERT_TRUE(symbol_append(t.ctx, table, entry));
    }
  }
  std::string twice = name(3, 5);
  Symbol again = symbol_new(twice);  // the first one is found
  again.has_value = 1;
  again.value = -1;
  ASSERT_TRUE(symbol_append(t.ctx, table, again));
  seal_table(table);
  std::vector<std::vector<std::pair<int, int>>> walks(4);
  for (int b = 1; b <= kSize; ++b) {
    for (int a = 1; a <= b + 1; ++a) walks[0].push_back({a, b});  // columns, one past the end
  }
  for (int a = kSize; a >= 1; --a) {
    for (int b = kSize; b >= a; --b) walks[1].push_back({a, b});  // backwards
  }
  for (int k = 1; k <= kSize; ++k) walks[2].push_back({k, k});  // the diagonal
  for (int a = 1; a <= kSize; ++a) {
    for (int b = a; b <= kSize; b += 2) walks[3].push_back({a, b});  // every second of a row
  }
  std::vector<std::vector<std::string>> named;
  for (const auto& walk : walks) {
    named.emplace_back();
    for (auto [a, b] : walk) named.back().push_back(name(a, b));
  }
  // A guess that lands on the later entry of the name declared twice.
  size_t last = table.size() - 1;
  named.push_back(
      {std::string(table.at(0).name), std::string(table.at(last / 2).name), name(3, 5)});
  for (const auto& walk : named) {
    LookupHint hint;
    for (const std::string& n : walk) {
      Found plain = find_symbol(table, n);
      Found hinted = find_symbol(table, n, hint);
      ASSERT_EQ(static_cast<bool>(hinted), static_cast<bool>(plain)) << n;
      EXPECT_EQ(hinted.entry, plain.entry) << n;
      EXPECT_EQ(hinted.value, plain.value) << n;
    }
  }
}
