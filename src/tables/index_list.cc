#include "tables/index_list.h"

namespace tarnflux {

const IndexVar* find_index(IndexList list, std::string_view name) {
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
