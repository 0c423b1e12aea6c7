// The index of a table's plain entries: open addressing, each slot the high
// half of a name's hash and an entry number, kept at most half full. It
// takes in new entries when a lookup next needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tables/symbol_store.h"

namespace tarnflux {

// No plain entry.
inline constexpr size_t kNone = SIZE_MAX;

// An entry keeps the high half of its name's hash, for its slot and to
// tell most other names from its own without comparing them.
inline uint32_t entry_hash(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

// The slot that holds the first entry named `name`, or the empty slot where
// it would go.
size_t probe(const SymbolTable& table, std::string_view name, uint32_t hash);

// Takes the entries appended since into the index.
void index_new_entries(const SymbolTable& table);

// The first plain entry named `name`, whose hash is `name_hash`, or kNone.
size_t find_plain(const SymbolTable& table, std::string_view name, uint64_t name_hash);

// Makes room in the index for one more entry.
void reserve_slot(SymbolTable& table);

}  // namespace tarnflux
