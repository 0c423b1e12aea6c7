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
#include "tables/stem_filter.h"
#include "tables/symbol_index.h"

namespace tarnflux {

namespace {

Found plain_entry(const Symbol& entry) {
  return Found{&entry, true, entry.has_value != 0, entry.value};
}

// The first entry under `name`: a plain one (its number in `plain`) or one
// of a grid, whichever was declared first.
Found find_any(const SymbolTable& table, std::string_view name, size_t& plain) {
  // A table of nothing, such as the constants of a model written out in
  // full, is not worth the hash of every reading of the name.
  if (table.count == 0 && table.grids.empty()) {
    plain = kNone;
    return Found{};
  }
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

}  // namespace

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

Found find_symbol(const SymbolTable& table, std::string_view name) {
  size_t i;
  return find_any(table, name, i);
}

Found find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint) {
  // The first entry of its name, if the guess has the name.
  auto guessed = [&](ptrdiff_t stride) -> const Symbol* {
    size_t guess = hint.last + static_cast<size_t>(stride);
    if (guess >= table.indexed) return nullptr;
    const Symbol& entry = table.at(guess);
    return entry.first && entry.name == name ? &entry : nullptr;
  };
  if (hint.last != kNone) {
    // The stride with its step, then the stride alone: a run with a fixed
    // stride is found again one lookup after it was broken.
    const Symbol* entry = guessed(hint.stride + hint.step);
    if (entry != nullptr) {
      hint.stride += hint.step;
    } else if (hint.step != 0 && (entry = guessed(hint.stride)) != nullptr) {
      hint.step = 0;
    }
    if (entry != nullptr) {
      hint.last += static_cast<size_t>(hint.stride);
      return plain_entry(*entry);
    }
  }
  size_t i;
  Found found = find_any(table, name, i);
  if (found.entry == nullptr) return found;
  if (hint.last != kNone) {
    auto stride = static_cast<ptrdiff_t>(i - hint.last);
    hint.step = stride - hint.stride;
    hint.stride = stride;
  }
  hint.last = i;
  return found;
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
        return walk_grid(table, table.grids[g], 0, [&](GridEntryName& name, size_t k) {
          Found entry = grid_entry(table, static_cast<uint32_t>(g), k);
          line(name(), entry.has_value, entry.value);
          return true;
        });
      });
}

}  // namespace tarnflux
