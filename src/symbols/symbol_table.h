// The constants and variables tables: entries in declaration order, with a
// hash index from a name to the first entry declared under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "input/streams.h"

struct Context;

struct Symbol {
  std::string_view name;  // the flat name (`d_1_2`); kept by the table
  int has_value = 0;      // 1 when `value` holds the entry's number
  double value = 0.0;
  uint32_t hash = 0;      // name_hash(name)
};

// Entries live in fixed blocks, so a Symbol never moves once appended, and
// their names in an arena of the table's own. The index is open addressing
// over entry numbers; appends and lookups take constant expected time.
struct SymbolTable {
  static constexpr size_t kBlockShift = 12;
  static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

  std::vector<std::unique_ptr<Symbol[]>> blocks;
  size_t count = 0;
  std::vector<std::unique_ptr<char[]>> name_blocks;
  char* name_free = nullptr;  // unused room of the last name block
  size_t name_room = 0;
  std::vector<uint32_t> slots;  // entry number + 1, 0 for an empty slot
  bool hashed = false;          // set by hash_symbols: only read from then on

  size_t size() const { return count; }
  Symbol& at(size_t i) { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
  const Symbol& at(size_t i) const { return blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
};

// A new entry for `name`, without a value, to be filled in and appended.
inline Symbol symbol_new(std::string_view name) { return Symbol{name, 0, 0.0, 0}; }

// Appends a copy of `entry` (its name copied too) at the end of the table.
// Returns false after "Out of memory" when the heap is exhausted.
bool symbol_append(Context& ctx, SymbolTable& table, const Symbol& entry);

// The first entry declared under `name`, or null.
const Symbol* find_symbol(const SymbolTable& table, std::string_view name);

// Marks the table as complete for the model phase and sets `tables_hashed`.
void hash_symbols(SymbolTable& table, bool& tables_hashed);

// Lists every entry in declaration order: "%s %i %f\n".
void print_symbols(OutputSink& out, const SymbolTable& table);

// The hash of a name that the index uses.
uint32_t name_hash(std::string_view name);
