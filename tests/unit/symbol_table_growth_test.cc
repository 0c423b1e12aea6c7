#include <gtest/gtest.h>

#include <string>

#include "tables/symbol_table.h"
#include "test_context.h"

using namespace tarnflux;

// The table keeps what it knows of every declared name while it grows: in
// tables of thousands of names, declared one after another, each is found
// again. (Several tables, so that no single arrangement of the names decides.)
TEST(SymbolTableGrowth, EveryDeclaredNameStaysFound) {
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
