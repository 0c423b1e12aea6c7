// The filter of declared names: each declaration's name with its number of
// subscripts, kept as a fingerprint, so that a name none of whose readings
// as a declared name followed by subscript suffixes was declared is refused
// without the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tables/symbol_store.h"

namespace tarnflux {

// A declared name with its number of subscripts, as a number that is never 0.
uint64_t stem_fingerprint(uint64_t stem_hash, size_t subscripts);

// True when the fingerprint of a declared name is known.
bool has_stem(const SymbolTable& table, uint64_t fingerprint);

// Records the fingerprint of a declared name (with its number of
// subscripts); false when it was known already.
bool add_stem(SymbolTable& table, uint64_t fingerprint);

// Keeps a declared name for may_hold_names_of and for telling which grids
// stand alone, while they are few enough to go through.
void note_stem(SymbolTable& table, std::string_view stem, uint32_t dims, bool new_fingerprint);

// `name` read as `stem` followed by suffixes, or `stem` read as `name`
// followed by suffixes.
bool suffix_related(std::string_view stem, std::string_view name);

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

}  // namespace tarnflux
