/*
 * Holds families of indexed entries as grids, each a stem with subscript ranges and a count, and
 * converts between a combination of subscripts and its offset in the grid. While declarations are
 * read, grid_begin adds a grid, grid_add_row gives a ragged one its rows, and grid_fill raises the
 * count and zeroes new values. Lookups split a name into stem and subscripts, pick candidate grids
 * by fingerprint and work out the offset. Cursors go the other way, from an offset to subscripts,
 * and then step through the entries in order.
 */
#include "tables/symbol_grid.h"

#include <algorithm>
#include <cassert>

#include "tables/stem_filter.h"

namespace tarnflux {

namespace {

// The subscripts of the combination `number` of the first `dims` ranges.
void combination_values(const GridRange* range, uint32_t dims, size_t number, int* values) {
  // Peels off mixed-radix digits from the last subscript: with ranges 1..2 and 5..7, number 4
  // gives 4 % 3 = 1, so 6, then 4 / 3 = 1, so 2. No range may be empty, since its size divides.
  for (uint32_t d = dims; d > 0; --d) {
    uint64_t size = range_size(range[d - 1]);
    values[d - 1] = static_cast<int>(range[d - 1].low + static_cast<int64_t>(number % size));
    number /= size;
  }
}

// The odometer over the first `dims` ranges: the last subscript fastest.
void next_combination(const GridRange* range, uint32_t dims, int* values) {
  // A subscript at its high end goes back to low and carries to the left: with 1..2 and 5..7,
  // (1,7) becomes (2,5). After the last combination the first comes round again.
  for (uint32_t d = dims; d > 0; --d) {
    if (values[d - 1] < range[d - 1].high) {
      ++values[d - 1];
      return;
    }
    values[d - 1] = range[d - 1].low;
  }
}

// One more block of grid values.
void add_value_block(SymbolTable& table) {
  void* block =
      table.entry_memory.allocate(SymbolTable::kBlockSize * sizeof(double), alignof(double));
  table.value_blocks.push_back(static_cast<double*>(block));
}

// Room for `n` more grid values at the end of the table's values.
void add_values(SymbolTable& table, size_t n) {
  // Blocks that add_value_room put in beforehand count as room, so the loop may add none. The
  // count changes only after the blocks are there, so a failed allocation leaves it as it was.
  size_t wanted = table.value_count + n;
  while (table.value_blocks.size() * SymbolTable::kBlockSize < wanted) add_value_block(table);
  table.value_count = wanted;
}

}  // namespace

const GridRow* search_row(const SymbolTable& table, const SymbolGrid& grid, size_t number) {
  const GridRow* first = table.rows.data() + grid.first_row;
  const GridRow* end = first + grid.rows;
  // Rows lie in rising `number`, with gaps where a row was empty: if 0 and 2 are stored, a search
  // for 1 stops at 2 and yields null.
  const GridRow* row =
      std::lower_bound(first, end, number, [](const GridRow& r, size_t n) { return r.number < n; });
  return row != end && row->number == number ? row : nullptr;
}

bool grid_offset(const SymbolTable& table, const SymbolGrid& grid, std::string_view suffix,
                 size_t& offset) {
  int values[kMaxGridDims];
  const char* p = suffix.data();
  const char* end = p + suffix.size();
  for (uint32_t d = 0; d < grid.dims; ++d) {
    if (p == end || *p++ != '_') return false;
    bool negative = p != end && *p == '-';
    if (negative) ++p;
    // Reading stops after 11 digits, which fit in 64 bits. Without a leading zero, 11 digits
    // exceed any int, so the range test below refuses longer numbers too.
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

// The lowest-numbered grid that holds the name wins, so the callback returns false even after a
// match and the other readings are still tried: `x_1_2` may be x with 1 and 2, or x_1 with 2. The
// reading without subscripts is the whole name, which is where `hash` comes from.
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
          // Numbers rise within each list, so nothing further on can beat `best`.
          if (g >= best) break;
          const SymbolGrid& grid = table.grids[g];
          size_t at;
          // Different stems can share a fingerprint, so the text itself is compared.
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

size_t grid_combinations(const std::vector<GridRange>& ranges, size_t limit) {
  size_t combinations = 1;
  for (const GridRange& range : ranges) {
    uint64_t size = range_size(range);
    // Dividing the limit tests the product before it is formed, so it cannot overflow: with limit
    // 10 and sizes 3 and 4, 3 > 10 / 4 gives 0.
    if (size > limit || combinations > limit / size) return 0;
    combinations *= size;
  }
  return combinations;
}

bool grid_begin(Session& ctx, SymbolTable& table, std::string_view stem,
                const std::vector<GridRange>& ranges, bool keeps_values, bool ragged,
                uint32_t& grid) {
  assert(!table.sealed);  // tables grow only while the declarations are read
  return guarded(ctx, [&] {
    // A ragged grid's last subscript has no entry in `ranges`; each row brings its own bounds for
    // it.
    size_t dims = ranges.size() + (ragged ? 1 : 0);
    uint64_t fingerprint = stem_fingerprint(name_hash(table.hash_key, stem), dims);
    std::vector<uint32_t>& same = table.grids_by_stem[fingerprint];
    // Worked out before this grid joins `same`, or the list would never look empty.
    bool new_fingerprint = same.empty() && !has_stem(table, fingerprint);
    SymbolGrid added;
    added.stem = std::string_view(keep_name(table, stem), stem.size());
    added.dims = static_cast<uint32_t>(dims);
    added.first_range = static_cast<uint32_t>(table.ranges.size());
    added.ragged = ragged;
    added.first_row = table.rows.size();
    // A ragged grid's combinations come with its rows.
    added.combinations = ragged ? 0 : grid_combinations(ranges, SIZE_MAX);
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

// Wants one call per combination of the outer subscripts, in order and for empty rows too, with
// grid_fill catching up in between. Rows 1..3, empty and 2..2 are stored as numbers 0 and 2,
// starting at entries 0 and 3.
bool grid_add_row(Session& ctx, SymbolTable& table, uint32_t grid, int low, int high) {
  SymbolGrid& g = table.grids[grid];
  // Only the newest grid may take rows, because a grid's rows must be adjacent in `table.rows`.
  assert(!table.sealed && g.ragged && grid + 1 == table.grids.size());
  assert(g.count == g.combinations && g.first_row + g.rows == table.rows.size());
  size_t number = g.rows_seen++;
  if (high < low) return true;
  return guarded(ctx, [&] {
    table.rows.push_back(GridRow{number, low, high, g.count});
    ++g.rows;
    g.combinations += range_size(GridRange{low, high});
  });
}

bool add_value_room(Session& ctx, SymbolTable& table) {
  return guarded(ctx, [&] { add_value_block(table); });
}

bool grid_fill(Session& ctx, SymbolTable& table, uint32_t grid, size_t count) {
  return guarded(ctx, [&] {
    SymbolGrid& g = table.grids[grid];
    assert(!table.sealed && g.count <= count && count <= g.combinations);
    if (g.keeps_values) {
      // Room is taken at the end of the table's values, so it continues this grid's own only if no
      // other grid has taken values since grid_begin.
      add_values(table, count - g.count);
      for (size_t k = g.count; k < count; ++k) table.value_at(g.first_value + k) = 0.0;
    }
    // Raised last, so that an entry counts only once its value exists.
    g.count = count;
  });
}

int sole_grid(const SymbolTable& table, std::string_view stem, size_t dims) {
  assert(table.sealed);  // a grid is known to stand alone only once no entry can follow
  if (dims == 0 || dims > kMaxGridDims) return -1;
  auto it = table.grids_by_stem.find(stem_fingerprint(name_hash(table.hash_key, stem), dims));
  // Two grids under one fingerprint give -1 even if their stems differ.
  if (it == table.grids_by_stem.end() || it->second.size() != 1) return -1;
  const SymbolGrid& grid = table.grids[it->second[0]];
  return grid.sole && grid.stem == stem ? static_cast<int>(it->second[0]) : -1;
}

bool grid_range_holds(const SymbolTable& table, int grid, size_t d, int low, int high) {
  const SymbolGrid& g = table.grids[static_cast<size_t>(grid)];
  if (g.ragged) return false;
  const GridRange& range = table.ranges[g.first_range + d];
  // In a partly filled grid some combinations within the ranges have no entry yet, so the ranges
  // alone prove nothing.
  return g.count == g.combinations && low >= range.low && high <= range.high;
}

void grid_cursor_at(const SymbolTable& table, const SymbolGrid& grid, size_t offset,
                    GridCursor& at) {
  assert(offset < grid.count);
  const GridRange* range = &table.ranges[grid.first_range];
  if (!grid.ragged) {
    combination_values(range, grid.dims, offset, at.values);
    return;
  }
  // The last row that begins at or before the entry.
  auto first = table.rows.begin() + static_cast<ptrdiff_t>(grid.first_row);
  // Finds the first row starting after the offset and steps back one: with starts 0 and 3, offset
  // 2 falls in row 0 and offset 3 in row 1.
  auto row = std::upper_bound(first, first + static_cast<ptrdiff_t>(grid.rows), offset,
                              [](size_t k, const GridRow& r) { return k < r.start; });
  at.row = static_cast<size_t>(row - first) - 1;
  const GridRow& found = table.rows[grid.first_row + at.row];
  // The outer subscripts come from the row's number, not its place in the list, since empty rows
  // are left out there.
  combination_values(range, grid.dims - 1, found.number, at.values);
  // Within the row's range, which a row of more than 2^31 entries may span.
  at.values[grid.dims - 1] =
      static_cast<int>(int64_t{found.low} + static_cast<int64_t>(offset - found.start));
}

// The cursor must not be on the last entry: a plain grid would wrap to its first combination, and
// a ragged one has no next row.
void grid_cursor_next(const SymbolTable& table, const SymbolGrid& grid, GridCursor& at) {
  const GridRange* range = &table.ranges[grid.first_range];
  if (!grid.ragged) {
    next_combination(range, grid.dims, at.values);
    return;
  }
  uint32_t last = grid.dims - 1;
  if (at.values[last] < table.rows[grid.first_row + at.row].high) {
    ++at.values[last];
    return;
  }
  ++at.row;
  assert(at.row < grid.rows);
  const GridRow& row = table.rows[grid.first_row + at.row];
  // Decoded afresh rather than stepped, because the number can jump over empty rows, as from 0 to
  // 2.
  combination_values(range, last, row.number, at.values);
  at.values[last] = row.low;
}

}  // namespace tarnflux
