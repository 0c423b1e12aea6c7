#include "tables/symbol_index.h"

#include "tables/symbol_grid.h"

namespace tarnflux {

namespace {

// Fibonacci hashing spreads names that differ only in their last digits,
// which linear probing would otherwise pile up in runs.
size_t home_slot(const SymbolTable& table, uint32_t hash) {
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - table.slot_bits));
}

// Entries appended since the index was last completed wait in a short list
// that lookups search too; the index takes them in a batch, when the slots
// of several entries can be fetched at once.
constexpr size_t kPendingLimit = 64;

}  // namespace

size_t probe(const SymbolTable& table, std::string_view name, uint32_t hash) {
  size_t mask = table.slot_count - 1;
  for (size_t i = home_slot(table, hash);; i = (i + 1) & mask) {
    uint64_t slot = table.slots[i];
    if (slot == 0) return i;
    if (static_cast<uint32_t>(slot >> 32) == hash &&
        table.at(static_cast<uint32_t>(slot) - 1).name == name) {
      return i;
    }
  }
}

// Takes the entries appended since the last lookup into the index, in
// order, so that the first entry under each name is the one indexed. The
// slot of an entry a little ahead is fetched while the current one goes in.
void index_new_entries(const SymbolTable& table) {
  constexpr size_t kAhead = 16;
  if (table.indexed == 0) std::fill_n(table.slots, table.slot_count, 0);
  for (size_t i = table.indexed; i < table.count; ++i) {
    if (i + kAhead < table.count) {
      __builtin_prefetch(&table.slots[home_slot(table, table.at(i + kAhead).hash)]);
    }
    const Symbol& entry = table.at(i);
    size_t at = probe(table, entry.name, entry.hash);
    if (table.slots[at] != 0) {
      entry.first = 0;
      continue;
    }
    table.slots[at] = uint64_t{entry.hash} << 32 | (i + 1);
    // A grid declared before the entry may hold its name already.
    size_t offset;
    uint64_t hash;
    uint32_t g =
        table.grids.empty() ? kNoGrid : grid_holding(table, entry.name, offset, nullptr, hash);
    entry.first = g == kNoGrid || table.grids[g].plain_before > i;
  }
  table.indexed = table.count;
}

size_t find_plain(const SymbolTable& table, std::string_view name, uint64_t name_hash) {
  if (table.count - table.indexed > kPendingLimit) index_new_entries(table);
  uint32_t hash = entry_hash(name_hash);
  if (table.indexed > 0) {  // else the slots may not even be cleared yet
    uint64_t slot = table.slots[probe(table, name, hash)];
    if (slot != 0) return static_cast<uint32_t>(slot) - 1;
  }
  // Not in the index: the first entry under the name, if any, waits.
  for (size_t i = table.indexed; i < table.count; ++i) {
    const Symbol& entry = table.at(i);
    if (entry.hash == hash && entry.name == name) return i;
  }
  return kNone;
}

// Makes room in the index for one more entry; when it grows, every entry
// is taken in again at the next lookup. The slots are cleared only then, so
// the pages of an index that a long declaration outgrows before any lookup
// are never touched.
void reserve_slot(SymbolTable& table) {
  if ((table.count + 1) * 2 <= table.slot_count) return;
  size_t capacity = table.slot_count == 0 ? 64 : table.slot_count * 2;
  table.slot_memory.reset();
  auto memory = allocate_large(capacity * sizeof(uint64_t));
  table.slots = reinterpret_cast<uint64_t*>(memory.get());
  table.slot_memory = std::move(memory);
  table.slot_count = capacity;
  table.slot_bits = 0;
  while ((size_t{1} << table.slot_bits) < capacity) ++table.slot_bits;
  table.indexed = 0;
}

}  // namespace tarnflux
