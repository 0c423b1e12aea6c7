// Grids: a declaration over fixed ranges kept whole, its entries the names
// `stem_%i_%i...` of every combination in odometer order, found by reading
// a name's subscripts back.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/flat_name.h"
#include "tables/symbol_store.h"

namespace tarnflux {

// Starts a grid of `stem` over `ranges` (none empty), with no entries yet;
// returns its number. A ragged grid has one subscript more than `ranges`,
// whose range each row brings. False after "Out of memory".
bool grid_begin(Session& ctx, SymbolTable& table, std::string_view stem,
                const std::vector<GridRange>& ranges, bool keeps_values, bool ragged,
                uint32_t& grid);
// Starts the next row of the last grid, a ragged one whose rows so far are
// complete: its last subscript ranges over low..high (empty when high <
// low: then it holds nothing). False after "Out of memory".
bool grid_add_row(Session& ctx, SymbolTable& table, uint32_t grid, int low, int high);
// A new block of values at the end of the table's; false after "Out of
// memory".
bool add_value_room(Session& ctx, SymbolTable& table);
// Appends the grid's next entry with its value. Only the last grid grows,
// and only until every combination is in. Inline: a formula's grid appends
// one entry per combination.
inline bool grid_append(Session& ctx, SymbolTable& table, uint32_t grid, double value) {
  assert(!table.sealed);  // tables grow only while the declarations are read
  // Most appends find room in the last block of values.
  if (table.value_count == table.value_blocks.size() * SymbolTable::kBlockSize &&
      !add_value_room(ctx, table)) {
    return false;
  }
  SymbolGrid& g = table.grids[grid];
  table.value_at(g.first_value + g.count) = value;
  ++table.value_count;
  ++g.count;
  g.valued = g.count;
  return true;
}
// Appends the next combinations without values until the grid holds
// `count` entries (at most all of them, or of its rows so far); in a table
// with values they get room for theirs.
bool grid_fill(Session& ctx, SymbolTable& table, uint32_t grid, size_t count);
// Every combination of the ranges, or 0 when they are more than `limit`.
size_t grid_combinations(const std::vector<GridRange>& ranges, size_t limit);

// After seal_table: the grid that alone holds every name `stem` followed
// by `dims` subscripts, or -1.
int sole_grid(const SymbolTable& table, std::string_view stem, size_t dims);
// True when the grid holds every combination and its subscript `d` ranges
// over all of low..high (never for a ragged grid).
bool grid_range_holds(const SymbolTable& table, int grid, size_t d, int low, int high);

// No grid.
inline constexpr uint32_t kNoGrid = UINT32_MAX;

// The first grid declared with an entry named `name`, with the entry's place
// in it; kNoGrid when there is none. With `plain`, the same pass over the
// readings of the name also tells whether a plain entry may have it: false
// when none of its readings as a declared name followed by subscript
// suffixes is the name of plain entries with that many subscripts. `hash`
// receives the hash of the whole name, its reading without subscripts.
uint32_t grid_holding(const SymbolTable& table, std::string_view name, size_t& offset, bool* plain,
                      uint64_t& hash);

// The place of the entry whose subscript suffixes are `suffix` in `grid`;
// false when they name none of its entries.
bool grid_offset(const SymbolTable& table, const SymbolGrid& grid, std::string_view suffix,
                 size_t& offset);

// The number of the combination `values` of the first `dims` ranges, or
// false when a value lies outside its range.
inline bool combination_number(const GridRange* range, uint32_t dims, const int* values,
                               size_t& number) {
  size_t at = 0;
  for (uint32_t d = 0; d < dims; ++d) {
    // One unsigned comparison checks both ends of the range.
    auto off = static_cast<uint64_t>(int64_t{values[d]} - range[d].low);
    uint64_t size = range_size(range[d]);
    if (off >= size) return false;
    at = at * size + off;
  }
  number = at;
  return true;
}

// The row of a ragged grid numbered `number` among the combinations of its
// fixed ranges, or null when that row is empty, searched for among the rows
// kept.
[[gnu::noinline]] const GridRow* search_row(const SymbolTable& table, const SymbolGrid& grid,
                                            size_t number);
// The same; rows are most often all there (a triangle), and then a row's
// number is its place.
inline const GridRow* find_row(const SymbolTable& table, const SymbolGrid& grid, size_t number) {
  const GridRow* first = table.rows.data() + grid.first_row;
  if (number < grid.rows && first[number].number == number) return &first[number];
  return search_row(table, grid, number);
}

// The entries of a grid that differ in one subscript alone, the last or,
// in a grid that is not ragged, any: the one where it is v, for
// low <= v <= high, is at place first + (v - low) * stride, if that is
// before `end`, the entries so far. Empty (high < low) where the other
// subscripts name no entry of the grid.
struct GridSpan {
  size_t first = 0;
  int64_t low = 1;
  int64_t high = 0;
  size_t end = 0;
  size_t stride = 1;  // between the places of entries whose subscript differs by one
};

// The span of a ragged grid's row; apart from the plain grids' way, which
// every term takes.
[[gnu::noinline]] inline GridSpan ragged_span(const SymbolTable& table, const SymbolGrid& grid,
                                              size_t number) {
  const GridRow* row = find_row(table, grid, number);
  if (row == nullptr) return GridSpan{};
  return GridSpan{row->start, row->low, row->high, grid.count};
}

// The span of the entries whose subscripts but the last are `values`.
inline GridSpan grid_span(const SymbolTable& table, const SymbolGrid& grid, const int* values) {
  assert(grid.dims > 0);
  const uint32_t last = grid.dims - 1;
  const GridRange* range = &table.ranges[grid.first_range];
  size_t number;
  if (!combination_number(range, last, values, number)) return GridSpan{};
  if (grid.ragged) return ragged_span(table, grid, number);
  return GridSpan{number * range_size(range[last]), range[last].low, range[last].high, grid.count};
}

// The place in `span` of the entry whose subscript along it is `v`; false
// when it has none.
inline bool span_position(const GridSpan& span, int v, size_t& offset) {
  if (v < span.low || v > span.high) return false;
  offset = span.first + static_cast<size_t>(v - span.low) * span.stride;
  return offset < span.end;
}

// The span of the entries whose subscripts but the one at `p` are `values`:
// that of the last subscript, or, in a grid that is not ragged, of any; a
// span of none where one of the others lies outside its range, and false
// where the grid is ragged and `p` is not its last.
inline bool grid_span_along(const SymbolTable& table, const SymbolGrid& grid, const int* values,
                            uint32_t p, GridSpan& span) {
  assert(p < grid.dims);
  if (p + 1 == grid.dims) {
    span = grid_span(table, grid, values);
    return true;
  }
  if (grid.ragged) return false;
  const GridRange* range = &table.ranges[grid.first_range];
  size_t first = 0;
  size_t stride = 1;
  for (uint32_t d = grid.dims; d-- > 0;) {
    if (d != p) {
      auto off = static_cast<uint64_t>(int64_t{values[d]} - range[d].low);
      if (off >= range_size(range[d])) {
        span = GridSpan{};
        return true;
      }
      first += off * stride;
    } else {
      span.stride = stride;
    }
    stride *= range_size(range[d]);
  }
  span.first = first;
  span.low = range[p].low;
  span.high = range[p].high;
  span.end = grid.count;
  return true;
}

// The place in `grid` of the entry with the subscripts `values`; false when
// they lie outside its ranges or past its entries so far.
[[gnu::always_inline]] inline bool grid_position(const SymbolTable& table, const SymbolGrid& grid,
                                                 const int* values, size_t& offset) {
  return span_position(grid_span(table, grid, values), values[grid.dims - 1], offset);
}

// What a lookup finds at place `offset` of grid `g`.
inline Found grid_entry(const SymbolTable& table, uint32_t g, size_t offset) {
  const SymbolGrid& grid = table.grids[g];
  Found found{nullptr, true, offset < grid.valued, 0.0};
  if (found.has_value) found.value = table.value_at(grid.first_value + offset);
  return found;
}

// The entry of `span` of `grid` whose subscript along it is `v`: the
// lookups of a row, where one subscript alone changes, take the span once.
inline Found find_in_span(const SymbolTable& table, int grid, const GridSpan& span, int v) {
  size_t offset;
  if (!span_position(span, v, offset)) return Found{};
  return grid_entry(table, static_cast<uint32_t>(grid), offset);
}

// The last subscript from `v`, whose entry is at `offset` among the first
// `count` entries of its grid, up to which the span's entries all are.
inline int64_t span_last_from(const GridSpan& span, int v, size_t offset, size_t count) {
  assert(offset < count);
  const size_t ends = std::min(span.end, count);
  return v + static_cast<int64_t>(
                 std::min(static_cast<size_t>(span.high - v), (ends - 1 - offset) / span.stride));
}

// The same from `v`'s entry wherever it is; v - 1 where it is not among
// them.
inline int64_t span_last_within(const GridSpan& span, int v, size_t count) {
  size_t offset;
  if (!span_position(span, v, offset) || offset >= count) return int64_t{v} - 1;
  return span_last_from(span, v, offset, count);
}

// The values of the entries of `span` of grid `grid` from the subscript
// `v` on: `span_value(table, values, u - v)` is the value of the entry
// whose subscript is u, for u from v to `last`, as far as the span and the
// entries with a value go; none (`last` below v) where the entry of v has
// no value. Entries side by side are read in place, as far as their block
// of values goes.
struct SpanValues {
  const double* in_place = nullptr;  // where the stride is 1
  size_t first = 0;
  size_t stride = 1;
  int64_t last = -1;
};

inline SpanValues span_values(const SymbolTable& table, int grid, const GridSpan& span, int v) {
  size_t offset;
  const SymbolGrid& g = table.grids[static_cast<size_t>(grid)];
  if (!span_position(span, v, offset) || offset >= g.valued)
    return SpanValues{nullptr, 0, 1, v - 1};
  const size_t at = g.first_value + offset;
  size_t more = static_cast<size_t>(span_last_from(span, v, offset, g.valued) - v);
  const double* in_place = nullptr;
  if (span.stride == 1) {
    const size_t in_block = at & (SymbolTable::kBlockSize - 1);
    more = std::min(more, SymbolTable::kBlockSize - 1 - in_block);
    in_place = table.value_blocks[at >> SymbolTable::kBlockShift] + in_block;
  }
  return SpanValues{in_place, at, span.stride, v + static_cast<int64_t>(more)};
}

[[gnu::always_inline]] inline double span_value(const SymbolTable& table, const SpanValues& values,
                                                size_t k) {
  return values.in_place != nullptr ? values.in_place[k]
                                    : table.value_at(values.first + k * values.stride);
}

// The entry of the names `stem_v0_v1...` in a grid that sole_grid gave;
// inline, as a lookup of nearly every term comes here.
[[gnu::always_inline]] inline Found find_in_grid(const SymbolTable& table, int grid,
                                                 const int* values) {
  const SymbolGrid& g = table.grids[static_cast<size_t>(grid)];
  return find_in_span(table, grid, grid_span(table, g, values), values[g.dims - 1]);
}

// Where a walk through a grid stands: the subscripts of an entry and, in a
// ragged grid, its row.
struct GridCursor {
  int values[kMaxGridDims];
  size_t row = 0;
};
// The cursor on the entry at `offset`, one of the grid's.
void grid_cursor_at(const SymbolTable& table, const SymbolGrid& grid, size_t offset,
                    GridCursor& at);
// Moves the cursor to the next entry; there is one.
void grid_cursor_next(const SymbolTable& table, const SymbolGrid& grid, GridCursor& at);

// The flat name of the entry a walk through a grid stands on, built only
// when it is asked for: reading values from a data file needs none, nor
// the entry's subscripts. The subscripts follow the walk from the entry
// whose name was asked for last, so each entry is stepped over once.
class GridEntryName {
 public:
  GridEntryName(const SymbolTable& table, const SymbolGrid& grid, size_t offset)
      : table_(table), grid_(grid), offset_(offset) {}
  std::string_view operator()() {
    if (built_) return name_;
    if (at_offset_ == kNotPlaced) {
      grid_cursor_at(table_, grid_, offset_, at_);
    } else {
      for (; at_offset_ < offset_; ++at_offset_) grid_cursor_next(table_, grid_, at_);
    }
    at_offset_ = offset_;
    build_flat_name(name_, grid_.stem, at_.values, grid_.dims);
    built_ = true;
    return name_;
  }
  // On to the next entry; there is one.
  void next() {
    ++offset_;
    built_ = false;
  }

 private:
  static constexpr size_t kNotPlaced = SIZE_MAX;
  const SymbolTable& table_;
  const SymbolGrid& grid_;
  size_t offset_;                  // the entry the walk stands on
  size_t at_offset_ = kNotPlaced;  // the entry whose subscripts `at_` holds
  GridCursor at_;
  std::string name_;
  bool built_ = false;
};

// Calls `visit(name, offset)` for the grid's entries from `offset` on, in
// order, `name()` giving each one's flat name; stops when it returns false
// (and says so).
template <class Visit>
bool walk_grid(const SymbolTable& table, const SymbolGrid& grid, size_t offset, Visit visit) {
  if (offset >= grid.count) return true;
  GridEntryName name(table, grid, offset);
  for (size_t k = offset;; name.next()) {
    if (!visit(name, k)) return false;
    if (++k == grid.count) return true;
  }
}

}  // namespace tarnflux
