// Index variables and the stacks they live on: the global catalogue of
// declared indexes, a declaration's own list, and the expander's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/numbers.h"
#include "base/streams.h"
#include "tables/name_hash.h"

namespace tarnflux {

// A stretch of the text that an index list was read from: a range is
// evaluated where it stands, cut at its end, so that what was learnt about
// the statement's brackets and expressions serves every evaluation.
struct TextSpan {
  char* begin = nullptr;
  char* end = nullptr;
};

// 128 bytes: the stack is indexed by entry in every combination, and an
// entry's offset is then a shift.
struct alignas(64) IndexVar {
  std::string name;  // as written
  int bound = 0;     // 1 once started: `value` is the current value
  int value = 0;
  int fixed = 0;  // 1: `low` and `high` hold the range; 0: the texts do
  int low = 0;
  int high = 0;        // the range is empty when high < low
  TextSpan low_text;   // evaluated each time the index is started
  TextSpan high_text;  // the same text as low_text for a single value

  // On the fastest wheel of a group: what a step of the group takes from the
  // run's budget.
  int64_t step_cost = 1;
};

// A stack of entries; its back is the top, the last index in text order.
using IndexStack = std::vector<IndexVar>;

// The global catalogue of declared indexes: a stack that only grows, with
// the newest entry of each name kept by name, so that finding an index
// costs the same however many are declared.
struct IndexCatalogue {
  IndexCatalogue() = default;
  explicit IndexCatalogue(const NameHash& key) : newest(0, NameHasher{key}) {}

  IndexStack entries;
  std::unordered_map<std::string, uint32_t, NameHasher, std::equal_to<>> newest{
      0, NameHasher{name_hash_key(kFixedHashSeed)}};  // name -> its newest entry + 1
  std::vector<uint32_t> hidden;  // per entry: the older entry of its name + 1, or 0
};

// The bottom `count` entries of a stack, searched from the top down. A view
// stays valid while entries are pushed above it.
struct IndexList {
  const IndexStack* stack = nullptr;
  size_t count = 0;
  const IndexCatalogue* catalogue = nullptr;  // the stack's, when it has one
};

inline IndexList whole_list(const IndexStack& stack) { return IndexList{&stack, stack.size()}; }
inline IndexList whole_list(const IndexCatalogue& catalogue) {
  return IndexList{&catalogue.entries, catalogue.entries.size(), &catalogue};
}

inline IndexVar index_new() { return IndexVar{}; }
inline void push_index(IndexStack& stack, IndexVar&& entry) { stack.push_back(std::move(entry)); }
void push_index(IndexCatalogue& catalogue, IndexVar&& entry);
// Unlinks the top n entries; the stack holds at least n.
inline void pop_indexes(IndexStack& stack, size_t n) { stack.resize(stack.size() - n); }

// The entry nearest the top named `name`, or null.
const IndexVar* find_index(IndexList list, std::string_view name);

// One line per entry, from the top down.
void print_indexes(OutputSink& out, IndexList list);

}  // namespace tarnflux
