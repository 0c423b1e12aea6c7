#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <new>

#include "driver/context.h"
#include "expr/numbers.h"
#include "input/diagnostics.h"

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

// Takes the entries appended since the last lookup into the index, in
// order, so that the first entry under each name is the one indexed. The
// slot of an entry a little ahead is fetched while the current one goes in.
void index_new_entries(const SymbolTable& table) {
  constexpr size_t kAhead = 16;
  for (size_t i = table.indexed; i < table.count; ++i) {
    if (i + kAhead < table.count) {
      __builtin_prefetch(&table.slots[home_slot(table, table.at(i + kAhead).hash)]);
    }
    const Symbol& entry = table.at(i);
    size_t at = probe(table, entry.name, entry.hash);
    entry.first = table.slots[at] == 0;
    if (entry.first) table.slots[at] = uint64_t{entry.hash} << 32 | (i + 1);
  }
  table.indexed = table.count;
}

uint32_t fnv_step(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr uint32_t kFnvStart = 2166136261u;

uint64_t stem_fingerprint(uint32_t stem_hash, size_t subscripts) {
  return (uint64_t{stem_hash} << 32 | (subscripts & 0xFFFFFFFFu)) + 1;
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

// Records a declared name (with its number of subscripts); false when it was
// known already.
bool add_stem(SymbolTable& table, uint64_t fingerprint) {
  if (fingerprint == table.last_stem) return false;
  table.last_stem = fingerprint;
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
  if (stem.size() > name.size()) std::swap(stem, name);
  return name.substr(0, stem.size()) == stem &&
         (name.size() == stem.size() || name[stem.size()] == '_');
}

// False when no reading of `name` as a declared name followed by subscript
// suffixes ("_%i") is a declared name with that many subscripts: then no
// entry has the name.
bool may_hold(const SymbolTable& table, std::string_view name) {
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
  if (readings == kMaxReadings) return true;  // too many to check: assume so
  // One pass of the hash over the name, looked at where each stem ends.
  uint32_t h = kFnvStart;
  size_t next = readings;  // cuts[readings - 1] is the shortest stem
  for (size_t i = 0;; ++i) {
    while (next > 0 && cuts[next - 1] == i) {
      --next;
      if (has_stem(table, stem_fingerprint(h, next))) return true;
    }
    if (i == name.size()) return false;
    h = fnv_step(h, static_cast<unsigned char>(name[i]));
  }
}

// Entries appended since the index was last completed wait in a short list
// that lookups search too; the index takes them in a batch, when the slots
// of several entries can be fetched at once.
constexpr size_t kPendingLimit = 64;

size_t find_entry(const SymbolTable& table, std::string_view name) {
  if (table.count == 0 || !may_hold(table, name)) return kNone;
  if (table.count - table.indexed > kPendingLimit) index_new_entries(table);
  uint32_t hash = name_hash(name);
  uint64_t slot = table.slots[probe(table, name, hash)];
  if (slot != 0) return static_cast<uint32_t>(slot) - 1;
  // Not in the index: the first entry under the name, if any, waits.
  for (size_t i = table.indexed; i < table.count; ++i) {
    const Symbol& entry = table.at(i);
    if (entry.hash == hash && entry.name == name) return i;
  }
  return kNone;
}

// Makes room in the index for one more entry; when it grows, every entry
// is taken in again at the next lookup.
void reserve_slot(SymbolTable& table) {
  if ((table.count + 1) * 2 <= table.slot_count) return;
  size_t capacity = table.slot_count == 0 ? 64 : table.slot_count * 2;
  auto memory = allocate_large(capacity * sizeof(uint64_t));
  table.slots = reinterpret_cast<uint64_t*>(memory.get());
  std::fill_n(table.slots, capacity, 0);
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

}  // namespace

uint32_t name_hash(std::string_view name) {
  // FNV-1a: cheap for the short names that tables hold, and every byte counts.
  uint32_t h = kFnvStart;
  for (unsigned char c : name) h = fnv_step(h, c);
  return h;
}

bool symbol_append(Context& ctx, SymbolTable& table, const Symbol& entry, size_t stem_size,
                   int subscripts) {
  try {
    bool new_stem = add_stem(table, stem_fingerprint(name_hash(entry.name.substr(0, stem_size)),
                                                     static_cast<size_t>(subscripts)));
    if (table.count == table.blocks.size() * SymbolTable::kBlockSize) {
      void* block = table.entry_memory.allocate(SymbolTable::kBlockSize * sizeof(Symbol),
                                                alignof(Symbol));
      table.blocks.push_back(static_cast<Symbol*>(block));
    }
    reserve_slot(table);
    Symbol& added = *new (&table.at(table.count)) Symbol(entry);
    added.hash = name_hash(entry.name);
    added.name = std::string_view(keep_name(table, entry.name), entry.name.size());
    if (new_stem && table.stem_names.size() <= SymbolTable::kStemNames) {
      table.stem_names.push_back(added.name.substr(0, stem_size));
    }
    ++table.count;
    return true;
  } catch (const OutOfMemory& failed) {
    report_plain(ctx, "Out of memory (%li)\n", static_cast<long>(failed.bytes));
    return false;
  } catch (const std::bad_alloc&) {
    report_plain(ctx, "Out of memory (%li)\n", static_cast<long>(sizeof(Symbol*)));
    return false;
  }
}

const Symbol* find_symbol(const SymbolTable& table, std::string_view name) {
  size_t i = find_entry(table, name);
  return i == kNone ? nullptr : &table.at(i);
}

const Symbol* find_symbol(const SymbolTable& table, std::string_view name, LookupHint& hint) {
  if (hint.last != kNone) {
    size_t guess = hint.last + static_cast<size_t>(hint.stride);
    if (guess < table.indexed) {
      const Symbol& entry = table.at(guess);
      if (entry.first && entry.name == name) {
        hint.last = guess;
        return &entry;
      }
    }
  }
  size_t i = find_entry(table, name);
  if (i == kNone) return nullptr;
  if (hint.last != kNone) hint.stride = static_cast<ptrdiff_t>(i - hint.last);
  hint.last = i;
  return &table.at(i);
}

bool may_hold_names_of(const SymbolTable& table, std::string_view base) {
  if (table.stem_names.size() > SymbolTable::kStemNames) return true;
  for (std::string_view stem : table.stem_names) {
    if (suffix_related(stem, base)) return true;
  }
  return false;
}

void hash_symbols(SymbolTable& table, bool& tables_hashed) {
  if (table.indexed < table.count) index_new_entries(table);
  tables_hashed = true;
}

void print_symbols(OutputSink& out, const SymbolTable& table) {
  char number[kFixedBufferSize];
  for (size_t i = 0; i < table.count; ++i) {
    const Symbol& entry = table.at(i);
    out.write(entry.name);
    out.put(' ');
    out.put(entry.has_value ? '1' : '0');
    out.put(' ');
    out.write(std::string_view(number, format_fixed(entry.value, number)));
    out.put('\n');
  }
}
