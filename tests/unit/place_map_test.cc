// The numbers kept for places of a statement: one window of places holds
// them, moved and widened as places are kept anywhere in the buffer.
#include "base/place_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnflux;

namespace {

TEST(PlaceMap, KeepsEachPlaceWhereverTheWindowStands) {
  const std::string buffer(100000, 'x');
  // Places kept from the middle, then below and above it, far and near, and
  // after a clear far from where the window stood.
  const std::vector<std::vector<size_t>> rounds = {
      {50000, 49999, 50001, 10, 99999, 0, 70000, 12},
      {99998, 3, 60000},
      {0},
      {99999},
  };
  PlaceMap map;
  for (const std::vector<size_t>& places : rounds) {
    int32_t value = 1;
    for (size_t place : places) map.set(buffer, buffer.data() + place, value++);
    for (size_t place = 0; place < buffer.size(); ++place) {
      int32_t want = 0;
      for (size_t i = 0; i < places.size(); ++i) {
        if (places[i] == place) want = static_cast<int32_t>(i) + 1;
      }
      ASSERT_EQ(map.get(buffer, buffer.data() + place), want) << "place " << place;
    }
    EXPECT_EQ(map.get(buffer, buffer.data() + buffer.size()), 0);  // outside
    map.clear();
  }
  EXPECT_EQ(map.get(buffer, buffer.data() + 99999), 0);
}

TEST(PlaceMap, AValueKeptAgainReplacesTheFirst) {
  const std::string buffer(10, 'x');
  PlaceMap map;
  map.set(buffer, buffer.data() + 4, 7);
  map.set(buffer, buffer.data() + 4, -1);
  EXPECT_EQ(map.get(buffer, buffer.data() + 4), -1);
  map.clear();
  EXPECT_EQ(map.get(buffer, buffer.data() + 4), 0);
}

}  // namespace
