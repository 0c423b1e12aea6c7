#include "tables/stem_filter.h"

#include "tables/flat_name.h"

namespace tarnflux {

namespace {

void place_stem(SymbolTable& table, uint64_t fingerprint) {
  size_t mask = table.stems.size() - 1;
  size_t i = (fingerprint * 0x9E3779B97F4A7C15ull) >> 40 & mask;
  while (table.stems[i] != 0) i = (i + 1) & mask;
  table.stems[i] = fingerprint;
  ++table.stem_count;
}

}  // namespace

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

bool suffix_related(std::string_view stem, std::string_view name) {
  return stem.size() <= name.size() ? extends_stem(name, stem) : extends_stem(stem, name);
}

bool may_hold_names_of(const SymbolTable& table, std::string_view base) {
  if (table.stem_names.size() > SymbolTable::kStemNames) return true;
  for (const SymbolTable::StemName& name : table.stem_names) {
    if (suffix_related(name.stem, base)) return true;
  }
  return false;
}

}  // namespace tarnflux
