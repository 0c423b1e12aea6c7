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
#include "tables/flat_name.h"
#include "tables/symbol_grid.h"
#include "tables/symbol_store.h"

namespace tarnflux {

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

// The first entry declared under `name`, or nothing.
Found find_symbol(const SymbolTable& table, std::string_view name);
// The same, trying the plain entry that `hint` predicts first.
Found find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint);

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
// The names of a grid's entries end in a digit.
inline bool may_name_grid_entry(std::string_view name) {
  return !name.empty() && name.back() >= '0' && name.back() <= '9';
}
inline bool valued_since(const SymbolTable& table, TablePlace since, std::string_view name) {
  // While a grid grows, no plain entry is added: most names need no look at
  // the new entries.
  if (since.plain == table.count && !may_name_grid_entry(name)) return false;
  return valued_in_entries_since(table, since, name);
}

// Gives every entry from `from` on that has no value one from `read(name,
// value)`, in declaration order, `name()` giving the entry's name; false as
// soon as `read` fails. `from` then stands at the end.
template <class Read>
bool fill_values(SymbolTable& table, TablePlace& from, Read read);

// Lists every entry in declaration order: "%s %i %f\n".
void print_symbols(OutputSink& out, const SymbolTable& table);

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
        auto name = [&entry] { return entry.name; };
        if (!entry.has_value && !read(name, entry.value)) return false;
        entry.has_value = 1;
        return true;
      },
      [&](size_t g) {
        SymbolGrid& grid = table.grids[g];
        return walk_grid(table, grid, grid.valued, [&](GridEntryName& name, size_t k) {
          if (!read(name, table.value_at(grid.first_value + k))) return false;
          grid.valued = k + 1;
          return true;
        });
      });
}

}  // namespace tarnflux
