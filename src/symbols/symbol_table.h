// The constants and variables tables: entries in declaration order, with a
// hash index from a name to the first entry declared under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "input/streams.h"
#include "symbols/chunk_pool.h"

struct Context;

struct Symbol {
  std::string_view name;  // the flat name (`d_1_2`); kept by the table
  double value = 0.0;     // meaningful when has_value is 1
  uint32_t hash = 0;      // name_hash(name)
  uint8_t has_value = 0;  // 1 when `value` holds the entry's number
  mutable uint8_t first = 0;  // kept by the index: no earlier entry has this name
};

// Entries live in fixed blocks, so a Symbol never moves once appended, and
// their names in an arena of the table's own. The index (open addressing,
// each slot a hash and an entry number) takes in new entries when a lookup
// next needs it, so a declaration of a million entries appends them in one
// sweep and the index is built after, a cache-friendly pass.
struct SymbolTable {
  static constexpr size_t kBlockShift = 12;
  static constexpr size_t kBlockSize = size_t{1} << kBlockShift;
  static constexpr size_t kStemNames = 256;

  std::vector<Symbol*> blocks;  // kBlockSize entries each, carved from `entry_memory`
  size_t count = 0;
  ChunkPool entry_memory;
  ChunkPool name_memory;

  // The declared names with their number of subscripts, as fingerprints:
  // a name none of whose readings as stem and subscripts is among them is
  // in no entry, and is refused without touching the index.
  std::vector<uint64_t> stems;
  size_t stem_count = 0;
  uint64_t last_stem = 0;
  std::vector<std::string_view> stem_names;  // the first kStemNames of them

  // The index, kept at most half full: hash << 32 | (entry number + 1).
  mutable std::unique_ptr<char, FreeMemory> slot_memory;
  mutable uint64_t* slots = nullptr;
  mutable size_t slot_count = 0;  // 2^slot_bits
  mutable int slot_bits = 0;
  mutable size_t indexed = 0;  // entries before it are in the index

  size_t size() const { return count; }
  Symbol& at(size_t i) { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
  const Symbol& at(size_t i) const { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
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
bool symbol_append(Context& ctx, SymbolTable& table, const Symbol& entry, size_t stem_size,
                   int subscripts);
inline bool symbol_append(Context& ctx, SymbolTable& table, const Symbol& entry) {
  return symbol_append(ctx, table, entry, entry.name.size(), 0);
}

// The first entry declared under `name`, or null.
const Symbol* find_symbol(const SymbolTable& table, std::string_view name);
// The same, trying the entry that `hint` predicts first.
const Symbol* find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint);

// False when no entry can have a name that is `base` followed by subscript
// suffixes: no declared name is `base`, a prefix of it or an extension of it
// at a '_'. (True also when the table has too many declared names to tell.)
bool may_hold_names_of(const SymbolTable& table, std::string_view base);

// Completes the index for the model phase and sets `tables_hashed`.
void hash_symbols(SymbolTable& table, bool& tables_hashed);

// Lists every entry in declaration order: "%s %i %f\n".
void print_symbols(OutputSink& out, const SymbolTable& table);

// The hash of a name that the index uses.
uint32_t name_hash(std::string_view name);
