#include "tables/symbol_table.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "base/diagnostics.h"
#include "base/numbers.h"
#include "base/session.h"

namespace tarnflux {

namespace {

constexpr size_t kNone = SIZE_MAX;

// Fibonacci hashing spreads names that differ only in their last digits,
// which linear probing would otherwise pile up in runs.
size_t home_slot(const SymbolTable& table, uint32_t hash) {
  return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - table.slot_bits));
}

// The slot that holds the first entry named `name`, or the empty slot where
// it would go.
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

// An entry keeps the high half of its name's hash, for its slot and to
// tell most other names from its own without comparing them.
uint32_t entry_hash(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// A declared name with its number of subscripts, as a number that is never 0.
uint64_t stem_fingerprint(uint64_t stem_hash, size_t subscripts) {
  uint64_t fingerprint = stem_hash + (uint64_t{subscripts} + 1) * 0x9E3779B97F4A7C15ull;
  return fingerprint != 0 ? fingerprint : 1;
}

bool has_stem(const SymbolTable& table, uint64_t fingerprint) {
  if (table.stems.empty()) return false;
  size_t mask = table.stems.size() - 1;
  for (size_t i = (fingerprint * 0x9E3779B97F4A7C15ull) >> 40 & mask;; i = (i + 1) & mask) {
    if (table.stems[i] == fingerprint) return true;
    if (table.stems[i] == 0) return false;
  }
}

void place_stem(SymbolTable& table, uint64_t fingerprint) {
  size_t mask = table.stems.size() - 1;
  size_t i = (fingerprint * 0x9E3779B97F4A7C15ull) >> 40 & mask;
  while (table.stems[i] != 0) i = (i + 1) & mask;
  table.stems[i] = fingerprint;
  ++table.stem_count;
}

// Records the fingerprint of a declared name (with its number of
// subscripts); false when it was known already.
bool add_stem(SymbolTable& table, uint64_t fingerprint) {
  if (has_stem(table, fingerprint)) return false;
  if ((table.stem_count + 1) * 2 > table.stems.size()) {
    std::vector<uint64_t> old;
    old.swap(table.stems);
    table.stems.assign(old.empty() ? 16 : old.size() * 2, 0);
    table.stem_count = 0;
    for (uint64_t f : old) {
      if (f != 0) place_stem(table, f);
    }
  }
  place_stem(table, fingerprint);
  return true;
}

// `name` read as `stem` followed by suffixes, or `stem` read as `name`
// followed by suffixes.
bool suffix_related(std::string_view stem, std::string_view name) {
  return stem.size() <= name.size() ? extends_stem(name, stem) : extends_stem(stem, name);
}

// Calls `fn(stem_size, subscripts, stem_hash)` for every reading of `name`
// as a stem followed by subscript suffixes ("_%i"), the shortest stem first,
// until it returns true; then returns true. When the readings are too many,
// only those with the fewest subscripts are gone through, and it returns
// true: the caller assumes the name may be anything.
template <class Fn>
bool any_reading(const NameHash& key, std::string_view name, Fn fn) {
  constexpr size_t kMaxReadings = 32;
  size_t cuts[kMaxReadings];  // where the stem of each reading ends
  size_t readings = 0;
  size_t end = name.size();
  cuts[readings++] = end;
  while (readings < kMaxReadings) {
    size_t j = end;
    while (j > 0 && name[j - 1] >= '0' && name[j - 1] <= '9') --j;
    if (j == end) break;
    if (j > 0 && name[j - 1] == '-') --j;
    if (j == 0 || name[j - 1] != '_') break;
    end = j - 1;
    cuts[readings++] = end;
  }
  // One pass of the hash over the name, looked at where each stem ends;
  // cuts[readings - 1] is the shortest stem.
  uint64_t value = kHashStart;
  size_t at = 0;
  for (size_t r = readings; r > 0; --r) {
    for (; at < cuts[r - 1]; ++at)
      value = hash_step(key, value, static_cast<unsigned char>(name[at]));
    if (fn(at, r - 1, hash_finish(key, value))) return true;
  }
  return readings == kMaxReadings;
}

// The place in `grid` of the entry with the subscripts `values`; false when
// they lie outside its ranges or past its entries so far.
bool grid_position(const SymbolTable& table, const SymbolGrid& grid, const int* values,
                   size_t& offset) {
  const GridRange* range = &table.ranges[grid.first_range];
  size_t at = 0;
  for (uint32_t d = 0; d < grid.dims; ++d) {
    // One unsigned comparison checks both ends of the range.
    auto off = static_cast<uint64_t>(int64_t{values[d]} - range[d].low);
    uint64_t size = range_size(range[d]);
    if (off >= size) return false;
    at = at * size + off;
  }
  if (at >= grid.count) return false;
  offset = at;
  return true;
}

// The subscripts of `suffix` ("_%i" each, exactly as they are written) as
// the entry of `grid` they name; false when they name none of its entries.
bool grid_offset(const SymbolTable& table, const SymbolGrid& grid, std::string_view suffix,
                 size_t& offset) {
  int values[kMaxGridDims];
  const char* p = suffix.data();
  const char* end = p + suffix.size();
  for (uint32_t d = 0; d < grid.dims; ++d) {
    if (p == end || *p++ != '_') return false;
    bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    int64_t v = 0;
    while (p != end && *p >= '0' && *p <= '9' && p - digits < 11) v = v * 10 + (*p++ - '0');
    size_t n = static_cast<size_t>(p - digits);
    // Only the text "_%i" writes: no leading zero, no "-0".
    if (n == 0 || (digits[0] == '0' && (n > 1 || negative))) return false;
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    values[d] = static_cast<int>(v);
  }
  return p == end && grid_position(table, grid, values, offset);
}

constexpr uint32_t kNoGrid = UINT32_MAX;

// The first grid declared with an entry named `name`, with the entry's place
// in it; kNoGrid when there is none. With `plain`, the same pass over the
// readings of the name also tells whether a plain entry may have it: false
// when none of its readings as a declared name followed by subscript
// suffixes is the name of plain entries with that many subscripts. `hash`
// receives the hash of the whole name, its reading without subscripts.
uint32_t grid_holding(const SymbolTable& table, std::string_view name, size_t& offset, bool* plain,
                      uint64_t& hash) {
  uint32_t best = kNoGrid;
  bool too_many = any_reading(
      table.hash_key, name, [&](size_t stem_size, size_t subscripts, uint64_t stem_hash) {
        if (subscripts == 0) hash = stem_hash;
        uint64_t fingerprint = stem_fingerprint(stem_hash, subscripts);
        if (plain != nullptr && !*plain && has_stem(table, fingerprint)) *plain = true;
        if (subscripts == 0 || subscripts > kMaxGridDims || table.grids_by_stem.empty())
          return false;
        auto it = table.grids_by_stem.find(fingerprint);
        if (it == table.grids_by_stem.end()) return false;
        for (uint32_t g : it->second) {
          if (g >= best) break;
          const SymbolGrid& grid = table.grids[g];
          size_t at;
          if (grid.stem == name.substr(0, stem_size) &&
              grid_offset(table, grid, name.substr(stem_size), at)) {
            best = g;
            offset = at;
            break;
          }
        }
        return false;
      });
  if (too_many && plain != nullptr) *plain = true;  // cannot tell: assume so
  return best;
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

Found grid_entry(const SymbolTable& table, uint32_t g, size_t offset) {
  const SymbolGrid& grid = table.grids[g];
  Found found{nullptr, true, offset < grid.valued, 0.0};
  if (found.has_value) found.value = table.value_at(grid.first_value + offset);
  return found;
}

Found plain_entry(const Symbol& entry) {
  return Found{&entry, true, entry.has_value != 0, entry.value};
}

// Entries appended since the index was last completed wait in a short list
// that lookups search too; the index takes them in a batch, when the slots
// of several entries can be fetched at once.
constexpr size_t kPendingLimit = 64;

// The first plain entry named `name`, whose hash is `name_hash`, or kNone.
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

const char* keep_name(SymbolTable& table, std::string_view name) {
  char* copy = static_cast<char*>(table.name_memory.allocate(name.size() + 1, 1));
  memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  return copy;
}

// The first entry under `name`: a plain one (its number in `plain`) or one
// of a grid, whichever was declared first.
Found find_any(const SymbolTable& table, std::string_view name, size_t& plain) {
  size_t offset = 0;
  bool may_be_plain = false;
  uint64_t hash;
  uint32_t g = grid_holding(table, name, offset, table.count > 0 ? &may_be_plain : nullptr, hash);
  plain = may_be_plain ? find_plain(table, name, hash) : kNone;
  if (plain != kNone && (g == kNoGrid || plain < table.grids[g].plain_before)) {
    return plain_entry(table.at(plain));
  }
  return g == kNoGrid ? Found{} : grid_entry(table, g, offset);
}

// Keeps a declared name for may_hold_names_of and for telling which grids
// stand alone, while they are few enough to go through. A name with a new
// fingerprint is new; another may still be new, its fingerprint shared
// with a different name.
void note_stem(SymbolTable& table, std::string_view stem, uint32_t dims, bool new_fingerprint) {
  if (table.stem_names.size() > SymbolTable::kStemNames) return;
  if (!new_fingerprint) {
    for (const SymbolTable::StemName& known : table.stem_names) {
      if (known.stem == stem && known.dims == dims) return;
    }
  }
  table.stem_names.push_back({stem, dims});
}

// One more block of grid values.
void add_value_block(SymbolTable& table) {
  void* block =
      table.entry_memory.allocate(SymbolTable::kBlockSize * sizeof(double), alignof(double));
  table.value_blocks.push_back(static_cast<double*>(block));
}

// Room for `n` more grid values at the end of the table's values.
void add_values(SymbolTable& table, size_t n) {
  size_t wanted = table.value_count + n;
  while (table.value_blocks.size() * SymbolTable::kBlockSize < wanted) add_value_block(table);
  table.value_count = wanted;
}

}  // namespace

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

bool symbol_append(Session& ctx, SymbolTable& table, const Symbol& entry, size_t stem_size,
                   int subscripts) {
  assert(!table.sealed);  // tables grow only while the declarations are read
  return guarded(ctx, [&] {
    std::string_view stem = entry.name.substr(0, stem_size);
    // One pass of the hash over the name gives the declared name's hash too.
    uint64_t value = kHashStart;
    for (unsigned char c : stem) value = hash_step(table.hash_key, value, c);
    uint64_t fingerprint =
        stem_fingerprint(hash_finish(table.hash_key, value), static_cast<size_t>(subscripts));
    for (unsigned char c : entry.name.substr(stem_size))
      value = hash_step(table.hash_key, value, c);
    // The entries of one declaration share their name: it is noted once.
    bool same_as_last = fingerprint == table.last_stem && stem == table.last_stem_name;
    if (table.count == table.blocks.size() * SymbolTable::kBlockSize) {
      void* block =
          table.entry_memory.allocate(SymbolTable::kBlockSize * sizeof(Symbol), alignof(Symbol));
      table.blocks.push_back(static_cast<Symbol*>(block));
    }
    reserve_slot(table);
    Symbol& added = *new (&table.at(table.count)) Symbol(entry);
    added.hash = entry_hash(hash_finish(table.hash_key, value));
    added.name = std::string_view(keep_name(table, entry.name), entry.name.size());
    if (!same_as_last) {
      std::string_view kept = added.name.substr(0, stem_size);
      bool new_fingerprint =
          add_stem(table, fingerprint) && !table.grids_by_stem.contains(fingerprint);
      note_stem(table, kept, static_cast<uint32_t>(subscripts), new_fingerprint);
      table.last_stem = fingerprint;
      table.last_stem_name = kept;
    }
    ++table.count;
  });
}

size_t grid_combinations(const std::vector<GridRange>& ranges, size_t limit) {
  size_t combinations = 1;
  for (const GridRange& range : ranges) {
    uint64_t size = range_size(range);
    if (size > limit || combinations > limit / size) return 0;
    combinations *= size;
  }
  return combinations;
}

bool grid_begin(Session& ctx, SymbolTable& table, std::string_view stem,
                const std::vector<GridRange>& ranges, bool keeps_values, uint32_t& grid) {
  assert(!table.sealed);  // tables grow only while the declarations are read
  return guarded(ctx, [&] {
    uint64_t fingerprint = stem_fingerprint(name_hash(table.hash_key, stem), ranges.size());
    std::vector<uint32_t>& same = table.grids_by_stem[fingerprint];
    bool new_fingerprint = same.empty() && !has_stem(table, fingerprint);
    SymbolGrid added;
    added.stem = std::string_view(keep_name(table, stem), stem.size());
    added.dims = static_cast<uint32_t>(ranges.size());
    added.first_range = static_cast<uint32_t>(table.ranges.size());
    added.combinations = grid_combinations(ranges, SIZE_MAX);
    added.plain_before = table.count;
    added.first_value = table.value_count;
    added.keeps_values = keeps_values;
    grid = static_cast<uint32_t>(table.grids.size());
    table.ranges.insert(table.ranges.end(), ranges.begin(), ranges.end());
    table.grids.push_back(added);
    same.push_back(grid);
    note_stem(table, added.stem, added.dims, new_fingerprint);
  });
}

bool grid_append(Session& ctx, SymbolTable& table, uint32_t grid, double value) {
  assert(!table.sealed);  // tables grow only while the declarations are read
  // Most appends find room in the last block of values.
  if (table.value_count == table.value_blocks.size() * SymbolTable::kBlockSize &&
      !guarded(ctx, [&] { add_value_block(table); })) {
    return false;
  }
  SymbolGrid& g = table.grids[grid];
  table.value_at(g.first_value + g.count) = value;
  ++table.value_count;
  ++g.count;
  g.valued = g.count;
  return true;
}

bool grid_fill(Session& ctx, SymbolTable& table, uint32_t grid, size_t count) {
  return guarded(ctx, [&] {
    SymbolGrid& g = table.grids[grid];
    assert(!table.sealed && g.count <= count && count <= g.combinations);
    if (g.keeps_values) {
      add_values(table, count - g.count);
      for (size_t k = g.count; k < count; ++k) table.value_at(g.first_value + k) = 0.0;
    }
    g.count = count;
  });
}

Found find_symbol(const SymbolTable& table, std::string_view name) {
  size_t i;
  return find_any(table, name, i);
}

Found find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint) {
  if (hint.last != kNone) {
    size_t guess = hint.last + static_cast<size_t>(hint.stride);
    if (guess < table.indexed) {
      const Symbol& entry = table.at(guess);
      if (entry.first && entry.name == name) {
        hint.last = guess;
        return plain_entry(entry);
      }
    }
  }
  size_t i;
  Found found = find_any(table, name, i);
  if (found.entry == nullptr) return found;
  if (hint.last != kNone) hint.stride = static_cast<ptrdiff_t>(i - hint.last);
  hint.last = i;
  return found;
}

int sole_grid(const SymbolTable& table, std::string_view stem, size_t dims) {
  assert(table.sealed);  // a grid is known to stand alone only once no entry can follow
  if (dims == 0 || dims > kMaxGridDims) return -1;
  auto it = table.grids_by_stem.find(stem_fingerprint(name_hash(table.hash_key, stem), dims));
  if (it == table.grids_by_stem.end() || it->second.size() != 1) return -1;
  const SymbolGrid& grid = table.grids[it->second[0]];
  return grid.sole && grid.stem == stem ? static_cast<int>(it->second[0]) : -1;
}

bool grid_range_holds(const SymbolTable& table, int grid, size_t d, int low, int high) {
  const SymbolGrid& g = table.grids[static_cast<size_t>(grid)];
  const GridRange& range = table.ranges[g.first_range + d];
  return g.count == g.combinations && low >= range.low && high <= range.high;
}

Found find_in_grid(const SymbolTable& table, int grid, const int* values) {
  size_t offset;
  if (!grid_position(table, table.grids[static_cast<size_t>(grid)], values, offset)) return Found{};
  return grid_entry(table, static_cast<uint32_t>(grid), offset);
}

bool may_hold_names_of(const SymbolTable& table, std::string_view base) {
  if (table.stem_names.size() > SymbolTable::kStemNames) return true;
  for (const SymbolTable::StemName& name : table.stem_names) {
    if (suffix_related(name.stem, base)) return true;
  }
  return false;
}

void seal_table(SymbolTable& table) {
  assert(!table.sealed);
  if (table.indexed < table.count) index_new_entries(table);
  // A grid stands alone when no other declaration's name is its stem, a
  // prefix of it or an extension of it at a '_' (their names could meet).
  bool all_known = table.stem_names.size() <= SymbolTable::kStemNames;
  for (SymbolGrid& grid : table.grids) {
    uint64_t fingerprint = stem_fingerprint(name_hash(table.hash_key, grid.stem), grid.dims);
    grid.sole =
        all_known && table.grids_by_stem[fingerprint].size() == 1 && !has_stem(table, fingerprint);
    for (const SymbolTable::StemName& name : table.stem_names) {
      if (!grid.sole) break;
      bool itself = name.stem == grid.stem && name.dims == grid.dims;
      if (!itself && suffix_related(name.stem, grid.stem)) grid.sole = false;
    }
  }
  assert(table.indexed == table.count);
  table.sealed = true;
}

bool valued_in_entries_since(const SymbolTable& table, TablePlace since, std::string_view name) {
  for (size_t i = since.plain; i < table.count; ++i) {
    const Symbol& entry = table.at(i);
    if (entry.has_value && entry.name == name) return true;
  }
  // The names of grid entries end in a digit.
  if (name.empty() || name.back() < '0' || name.back() > '9') return false;
  for (size_t g = since.grids > 0 ? since.grids - 1 : 0; g < table.grids.size(); ++g) {
    const SymbolGrid& grid = table.grids[g];
    size_t seen = g + 1 == since.grids ? since.last_grid_count : 0;
    size_t offset;
    if (name.substr(0, grid.stem.size()) == grid.stem &&
        grid_offset(table, grid, name.substr(grid.stem.size()), offset) && offset >= seen &&
        offset < grid.valued) {
      return true;
    }
  }
  return false;
}

void print_symbols(OutputSink& out, const SymbolTable& table) {
  char number[kFixedBufferSize];
  auto line = [&](std::string_view name, bool has_value, double value) {
    out.write(name);
    out.put(' ');
    out.put(has_value ? '1' : '0');
    out.put(' ');
    out.write(std::string_view(number, format_fixed(value, number)));
    out.put('\n');
  };
  TablePlace from;
  walk_in_order(
      table, from,
      [&](size_t i) {
        const Symbol& entry = table.at(i);
        line(entry.name, entry.has_value != 0, entry.value);
        return true;
      },
      [&](size_t g) {
        return walk_grid(table, table.grids[g], 0, [&](std::string_view name, size_t k) {
          Found entry = grid_entry(table, static_cast<uint32_t>(g), k);
          line(name, entry.has_value, entry.value);
          return true;
        });
      });
}

}  // namespace tarnflux
