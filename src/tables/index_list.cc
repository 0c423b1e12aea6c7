/*
 * Pushes, finds and prints index variables; a lookup follows the catalogue's links from newer to
 * older entries of a name, or else scans from the top.
 */
#include "tables/index_list.h"

namespace tarnflux {

void push_index(IndexCatalogue& catalogue, IndexVar&& entry) {
  auto position = static_cast<uint32_t>(catalogue.entries.size());
  auto [it, added] = catalogue.newest.try_emplace(entry.name, position + 1);
  // Positions are kept plus one so that 0 ends the chain: pushing i, j, i leaves `hidden` as 0, 0,
  // 1 and the newest i as 3.
  catalogue.hidden.push_back(added ? 0 : it->second);
  it->second = position + 1;
  catalogue.entries.push_back(std::move(entry));
}

const IndexVar* find_index(IndexList list, std::string_view name) {
  if (list.catalogue != nullptr) {
    auto it = list.catalogue->newest.find(name);
    // In a view of the lowest 2 of those entries, i starts at 3 and `hidden[2]` leads to 1, the
    // bottom entry.
    uint32_t at = it == list.catalogue->newest.end() ? 0 : it->second;
    // Entries pushed since the view was taken are not in it.
    while (at > list.count) at = list.catalogue->hidden[at - 1];
    return at == 0 ? nullptr : &(*list.stack)[at - 1];
  }
  for (size_t i = list.count; i > 0; --i) {
    const IndexVar& entry = (*list.stack)[i - 1];
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void print_indexes(OutputSink& out, IndexList list) {
  for (size_t i = list.count; i > 0; --i) {
    const IndexVar& e = (*list.stack)[i - 1];
    out.printf("%s has value: %i %i has bounds: %i %i %i\n", e.name.c_str(), e.bound, e.value,
               e.fixed, e.low, e.high);
  }
}

}  // namespace tarnflux
