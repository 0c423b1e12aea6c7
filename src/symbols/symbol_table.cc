#include "symbols/symbol_table.h"

#include <cstring>
#include <new>

#include "driver/context.h"
#include "expr/numbers.h"
#include "input/diagnostics.h"

namespace {

constexpr size_t kNameBlockSize = 1 << 16;

// Finds the slot that holds `name`, or the empty slot where it would go.
size_t probe(const SymbolTable& table, std::string_view name, uint32_t hash) {
  size_t mask = table.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t slot = table.slots[i];
    if (slot == 0) return i;
    const Symbol& entry = table.at(slot - 1);
    if (entry.hash == hash && entry.name == name) return i;
  }
}

// Rebuilds the index with `capacity` slots (a power of two); entries keep
// their order, so the first one under each name stays the one found.
void reindex(SymbolTable& table, size_t capacity) {
  table.slots.assign(capacity, 0);
  for (size_t i = 0; i < table.count; ++i) {
    const Symbol& entry = table.at(i);
    size_t at = probe(table, entry.name, entry.hash);
    if (table.slots[at] == 0) table.slots[at] = static_cast<uint32_t>(i + 1);
  }
}

const char* keep_name(SymbolTable& table, std::string_view name) {
  size_t need = name.size() + 1;
  if (need > table.name_room) {
    size_t size = need > kNameBlockSize ? need : kNameBlockSize;
    table.name_blocks.emplace_back(new char[size]);
    table.name_free = table.name_blocks.back().get();
    table.name_room = size;
  }
  char* copy = table.name_free;
  memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  table.name_free += need;
  table.name_room -= need;
  return copy;
}

}  // namespace

uint32_t name_hash(std::string_view name) {
  // FNV-1a: cheap for the short names that tables hold, and every byte counts.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

bool symbol_append(Context& ctx, SymbolTable& table, const Symbol& entry) {
  try {
    if (table.count == table.blocks.size() * SymbolTable::kBlockSize) {
      table.blocks.emplace_back(new Symbol[SymbolTable::kBlockSize]);
    }
    if ((table.count + 1) * 2 > table.slots.size()) {
      reindex(table, table.slots.empty() ? 64 : table.slots.size() * 2);
    }
    Symbol& added = table.at(table.count);
    added = entry;
    added.hash = name_hash(entry.name);
    added.name = std::string_view(keep_name(table, entry.name), entry.name.size());
    size_t at = probe(table, added.name, added.hash);
    if (table.slots[at] == 0) table.slots[at] = static_cast<uint32_t>(table.count + 1);
    ++table.count;
    return true;
  } catch (const std::bad_alloc&) {
    report_plain(ctx, "Out of memory (%i)\n", static_cast<int>(sizeof(Symbol)));
    return false;
  }
}

const Symbol* find_symbol(const SymbolTable& table, std::string_view name) {
  if (table.count == 0) return nullptr;
  uint32_t slot = table.slots[probe(table, name, name_hash(name))];
  return slot == 0 ? nullptr : &table.at(slot - 1);
}

void hash_symbols(SymbolTable& table, bool& tables_hashed) {
  // The model phase only reads: a sparser index shortens its probes.
  size_t capacity = 64;
  while (capacity < table.count * 4) capacity *= 2;
  if (capacity > table.slots.size()) {
    try {
      reindex(table, capacity);
    } catch (const std::bad_alloc&) {
      // The index in place still serves; only the probes stay longer.
    }
  }
  table.hashed = true;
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
