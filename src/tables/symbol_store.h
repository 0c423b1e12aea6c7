// The records of a table of names: its entries, its grids, where a walk
// through it stands, and what a lookup finds. The table's functions are in
// symbol_table.h, the one interface the layers above use; the grids, the
// index and the filter of declared names each have a file of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/diagnostics.h"
#include "tables/chunk_pool.h"
#include "tables/name_hash.h"

namespace tarnflux {

struct Session;

// The most subscripts a grid has.
inline constexpr size_t kMaxGridDims = 16;

struct Symbol {
  std::string_view name;      // the flat name (`d_1_2`); kept by the table
  double value = 0.0;         // meaningful when has_value is 1
  uint32_t hash = 0;          // the high half of the name's hash
  uint8_t has_value = 0;      // 1 when `value` holds the entry's number
  mutable uint8_t first = 0;  // kept by the index: no earlier entry of either kind has this name
};

// A declaration over fixed ranges, kept whole: its entries are the names
// `stem_%i_%i...` of every combination, in odometer order (the last
// subscript fastest), and need neither a name nor a place in the index of
// their own. A name is found in it by reading its subscripts back. In a
// ragged grid the last subscript's range follows the others (`y[t, u =
// t:T]`): each combination of the others is a row with a range of its own.
struct SymbolGrid {
  std::string_view stem;  // kept by the table
  uint32_t dims = 0;      // subscripts per name
  uint32_t first_range =
      0;  // its fixed ranges in the table's `ranges`: all but a ragged one's last
  bool ragged = false;
  size_t first_row = 0;       // a ragged grid's rows that are not empty, in the table's `rows`
  size_t rows = 0;            // of them so far
  size_t rows_seen = 0;       // rows so far, the empty ones too
  size_t plain_before = 0;    // plain entries declared before it
  size_t combinations = 0;    // of its ranges: its entries once complete
  size_t count = 0;           // entries so far: a prefix of the combinations
  size_t valued = 0;          // the first `valued` entries have values
  size_t first_value = 0;     // in the table's values, for a table with values
  bool keeps_values = false;  // a grid of constants: its values are kept
  bool sole = false;          // set by seal_table: no other entry can share a name with it
};

struct GridRange {
  int low;
  int high;
};

// A row of a ragged grid that is not empty: the number of its combination
// of the fixed ranges, the range of its last subscript, and the place of its
// first entry in the grid. An empty row is kept as no row at all, so that
// it costs no more than it does as no entries.
struct GridRow {
  size_t number;
  int low;
  int high;
  size_t start;
};

// The values a range holds (it is not empty).
inline uint64_t range_size(const GridRange& range) {
  return static_cast<uint64_t>(int64_t{range.high} - range.low) + 1;
}

// Where a walk through the entries in declaration order stands: plain
// entries and grids before it have been seen.
struct TablePlace {
  size_t plain = 0;
  size_t grids = 0;
  size_t last_grid_count = 0;  // entries the last grid before it had then
  bool operator==(const TablePlace&) const = default;
};

// Entries live in fixed blocks, so a Symbol never moves once appended, and
// their names in an arena of the table's own. The index (open addressing,
// each slot a hash and an entry number) takes in new entries when a lookup
// next needs it, so a declaration of a million entries appends them in one
// sweep and the index is built after, a cache-friendly pass.
struct SymbolTable {
  SymbolTable() = default;
  explicit SymbolTable(const NameHash& key) : hash_key(key) {}

  static constexpr size_t kBlockShift = 12;
  static constexpr size_t kBlockSize = size_t{1} << kBlockShift;
  static constexpr size_t kStemNames = 256;

  NameHash hash_key = name_hash_key(kFixedHashSeed);  // of every hash below

  bool sealed = false;  // by seal_table, for the model phase: no more entries

  std::vector<Symbol*> blocks;  // kBlockSize entries each, carved from `entry_memory`
  size_t count = 0;             // plain entries
  ChunkPool entry_memory;
  ChunkPool name_memory;

  std::vector<SymbolGrid> grids;  // in declaration order
  std::vector<GridRange> ranges;
  std::vector<GridRow> rows;
  std::vector<double*> value_blocks;  // kBlockSize values each, for the grids
  size_t value_count = 0;
  // The grids under each declared name and number of subscripts (the
  // fingerprint below), in declaration order.
  std::unordered_map<uint64_t, std::vector<uint32_t>> grids_by_stem;

  // The declared names of plain entries with their number of subscripts, as
  // fingerprints: a name none of whose readings as stem and subscripts is
  // among them is in no plain entry, and is refused without the index.
  std::vector<uint64_t> stems;
  size_t stem_count = 0;
  uint64_t last_stem = 0;           // the fingerprint and name of the last plain entry's
  std::string_view last_stem_name;  // declared name
  struct StemName {
    std::string_view stem;
    uint32_t dims;
  };
  std::vector<StemName> stem_names;  // the first kStemNames of every declaration's names

  // The index, kept at most half full: hash << 32 | (entry number + 1).
  mutable std::unique_ptr<char, FreeMemory> slot_memory;
  mutable uint64_t* slots = nullptr;
  mutable size_t slot_count = 0;  // 2^slot_bits
  mutable int slot_bits = 0;
  mutable size_t indexed = 0;  // entries before it are in the index

  size_t size() const { return count; }
  Symbol& at(size_t i) { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
  const Symbol& at(size_t i) const { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
  double& value_at(size_t i) { return value_blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
  double value_at(size_t i) const { return value_blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
};

// What a lookup found: nothing, or an entry (plain, or of a grid) with or
// without a value.
struct Found {
  const Symbol* entry = nullptr;  // a plain entry; null for a grid's
  bool found = false;
  bool has_value = false;
  double value = 0.0;
  explicit operator bool() const { return found; }
};

// Where the lookups made from one place of a statement last found their
// entry. Names read there mostly follow the declaration order with a fixed
// stride, or with a stride that changes by a fixed step (the column of a
// triangle: `y[t, u]` over t of a triangle declared row by row), so the
// next entry can be guessed and checked without hashing.
struct LookupHint {
  size_t last = SIZE_MAX;
  ptrdiff_t stride = 1;
  ptrdiff_t step = 0;  // of the stride
};

// A copy of `name`, NUL-terminated, in the table's arena of names.
inline const char* keep_name(SymbolTable& table, std::string_view name) {
  char* copy = static_cast<char*>(table.name_memory.allocate(name.size() + 1, 1));
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  return copy;
}

// Runs `add`, reporting exhausted memory; false then.
template <class Add>
bool guarded(Session& ctx, Add add) {
  try {
    add();
    return true;
  } catch (const OutOfMemory& failed) {
    report_plain(ctx, "Out of memory (%li)\n", static_cast<long>(failed.bytes));
    return false;
  } catch (const std::bad_alloc&) {
    report_plain(ctx, "Out of memory (%li)\n", static_cast<long>(sizeof(Symbol*)));
    return false;
  }
}

}  // namespace tarnflux
