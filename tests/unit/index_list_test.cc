// The catalogue of declared indexes finds a name by its hash index; what it
// finds must be what a scan of the stack from the top down finds, in every
// view of it, also for names declared again.
#include "tables/index_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

TEST(IndexCatalogue, FindsWhatAScanFromTheTopFinds) {
  IndexCatalogue catalogue;
  for (const char* name : {"i", "j", "i", "", "k", "i", "j"}) {
    push_index(catalogue, fixed_index(name, static_cast<int>(catalogue.entries.size()),
                                      static_cast<int>(catalogue.entries.size())));
  }
  const IndexStack& stack = catalogue.entries;
  for (size_t count = 0; count <= stack.size(); ++count) {
    // A view taken before the later entries were pushed does not see them.
    IndexList indexed{&stack, count, &catalogue};
    IndexList scanned{&stack, count};
    for (const char* name : {"i", "j", "k", "", "x", "i "}) {
      EXPECT_EQ(find_index(indexed, name), find_index(scanned, name))
          << "'" << name << "' among the first " << count;
    }
  }
  ASSERT_NE(find_index(whole_list(catalogue), "i"), nullptr);
  EXPECT_EQ(find_index(whole_list(catalogue), "i")->low, 5);  // the newest
  EXPECT_EQ(find_index(IndexList{&stack, 5, &catalogue}, "i")->low, 2);
}

}  // namespace
