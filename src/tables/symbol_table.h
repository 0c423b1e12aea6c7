// The constants and variables tables: entries in declaration order, each
// plain entry with its name in a hash index, and each declaration over
// fixed ranges as one grid of entries; a lookup finds the first entry
// declared under a name, of either kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/numbers.h"
#include "base/streams.h"
#include "tables/chunk_pool.h"
#include "tables/flat_name.h"
#include "tables/name_hash.h"

namespace tarnflux {

struct Session;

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
// their own. A name is found in it by reading its subscripts back.
struct SymbolGrid {
  std::string_view stem;      // kept by the table
  uint32_t dims = 0;          // subscripts per name
  uint32_t first_range = 0;   // its ranges in the table's `ranges`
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
// stride, so the next entry can be guessed and checked without hashing.
struct LookupHint {
  size_t last = SIZE_MAX;
  ptrdiff_t stride = 1;
};

// A new entry for `name`, without a value, to be filled in and appended.
inline Symbol symbol_new(std::string_view name) { return Symbol{name, 0.0, 0, 0, 0}; }

// Appends a copy of `entry` (its name copied too) at the end of the table;
// the name is the declared name (its first `stem_size` characters) followed
// by `subscripts` suffixes "_%i". Returns false after "Out of memory" when
// the heap is exhausted.
bool symbol_append(Session& ctx, SymbolTable& table, const Symbol& entry, size_t stem_size,
                   int subscripts);
inline bool symbol_append(Session& ctx, SymbolTable& table, const Symbol& entry) {
  return symbol_append(ctx, table, entry, entry.name.size(), 0);
}

// The most subscripts a grid has.
inline constexpr size_t kMaxGridDims = 16;

// Starts a grid of `stem` over `ranges` (none empty), with no entries yet;
// returns its number. False after "Out of memory".
bool grid_begin(Session& ctx, SymbolTable& table, std::string_view stem,
                const std::vector<GridRange>& ranges, bool keeps_values, uint32_t& grid);
// Appends the grid's next entry with its value. Only the last grid grows,
// and only until every combination is in.
bool grid_append(Session& ctx, SymbolTable& table, uint32_t grid, double value);
// Appends the next combinations without values until the grid holds
// `count` entries (at most all of them); in a table with values they get
// room for theirs.
bool grid_fill(Session& ctx, SymbolTable& table, uint32_t grid, size_t count);
// Every combination of the ranges, or 0 when they are more than `limit`.
size_t grid_combinations(const std::vector<GridRange>& ranges, size_t limit);

// The first entry declared under `name`, or nothing.
Found find_symbol(const SymbolTable& table, std::string_view name);
// The same, trying the plain entry that `hint` predicts first.
Found find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint);

// After seal_table: the grid that alone holds every name `stem` followed
// by `dims` subscripts, or -1.
int sole_grid(const SymbolTable& table, std::string_view stem, size_t dims);
// True when the grid holds every combination and its subscript `d` ranges
// over all of low..high.
bool grid_range_holds(const SymbolTable& table, int grid, size_t d, int low, int high);
// The entry of the names `stem_v0_v1...` in a grid that sole_grid gave.
Found find_in_grid(const SymbolTable& table, int grid, const int* values);

// False when no entry can have a name that is `base` followed by subscript
// suffixes: no declared name is `base`, a prefix of it or an extension of it
// at a '_'. (True also when the table has too many declared names to tell.)
bool may_hold_names_of(const SymbolTable& table, std::string_view base);

// Seals the table for the model phase: its index takes in every entry, and
// each grid learns whether it alone can hold its names. No entry is
// appended after.
void seal_table(SymbolTable& table);

// Where a walk that has seen every entry so far stands.
inline TablePlace table_end(const SymbolTable& table) {
  return TablePlace{table.count, table.grids.size(),
                    table.grids.empty() ? 0 : table.grids.back().count};
}

// True when an entry declared at or after `since` (or in the last grid
// before it, which may have grown) has the name `name` and a value.
bool valued_in_entries_since(const SymbolTable& table, TablePlace since, std::string_view name);
inline bool valued_since(const SymbolTable& table, TablePlace since, std::string_view name) {
  // While a grid grows, no plain entry is added, and a grid's entries have
  // names that end in a digit: most names need no look at the new entries.
  bool digit = !name.empty() && name.back() >= '0' && name.back() <= '9';
  if (since.plain == table.count && !digit) return false;
  return valued_in_entries_since(table, since, name);
}

// Gives every entry from `from` on that has no value one from `read(name,
// value)`, in declaration order; false as soon as `read` fails. `from`
// then stands at the end.
template <class Read>
bool fill_values(SymbolTable& table, TablePlace& from, Read read);

// Lists every entry in declaration order: "%s %i %f\n".
void print_symbols(OutputSink& out, const SymbolTable& table);

// Calls `visit(name, offset)` for the grid's entries from `offset` on, in
// order, with their flat names; stops when it returns false (and says so).
template <class Visit>
bool walk_grid(const SymbolTable& table, const SymbolGrid& grid, size_t offset, Visit visit) {
  const GridRange* range = &table.ranges[grid.first_range];
  int values[kMaxGridDims];
  size_t rest = offset;  // the subscripts of the first entry visited
  for (size_t d = grid.dims; d > 0; --d) {
    uint64_t size = range_size(range[d - 1]);
    values[d - 1] = static_cast<int>(range[d - 1].low + static_cast<int64_t>(rest % size));
    rest /= size;
  }
  std::string name;
  for (size_t k = offset; k < grid.count; ++k) {
    build_flat_name(name, grid.stem, values, grid.dims);
    if (!visit(std::string_view(name), k)) return false;
    // The odometer: the last subscript fastest.
    for (uint32_t d = grid.dims; d > 0; --d) {
      if (values[d - 1] < range[d - 1].high) {
        ++values[d - 1];
        break;
      }
      values[d - 1] = range[d - 1].low;
    }
  }
  return true;
}

// Calls `plain(i)` for each plain entry and `grid(g)` for each grid from
// `from` on, in declaration order; stops when one returns false (and says so).
template <class Plain, class Grid>
bool walk_in_order(const SymbolTable& table, TablePlace& from, Plain plain, Grid grid) {
  for (;;) {
    if (from.grids < table.grids.size() && table.grids[from.grids].plain_before <= from.plain) {
      if (!grid(from.grids)) return false;
      from.last_grid_count = table.grids[from.grids].count;
      ++from.grids;
    } else if (from.plain < table.count) {
      if (!plain(from.plain)) return false;
      ++from.plain;
    } else {
      return true;
    }
  }
}

template <class Read>
bool fill_values(SymbolTable& table, TablePlace& from, Read read) {
  return walk_in_order(
      table, from,
      [&](size_t i) {
        Symbol& entry = table.at(i);
        if (!entry.has_value && !read(entry.name, entry.value)) return false;
        entry.has_value = 1;
        return true;
      },
      [&](size_t g) {
        SymbolGrid& grid = table.grids[g];
        return walk_grid(table, grid, grid.valued, [&](std::string_view name, size_t k) {
          if (!read(name, table.value_at(grid.first_value + k))) return false;
          grid.valued = k + 1;
          return true;
        });
      });
}

}  // namespace tarnflux
