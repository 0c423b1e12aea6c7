/*
 * Turns a stem and subscript values into one string: both builders overwrite the caller's string,
 * then append a suffix per value in order.
 */
#include "tables/flat_name.h"

namespace tarnflux {

void add_index_suffix(std::string& name, int value) {
  char suffix[kSuffixSize];
  // The formatter returns the suffix's length, so `append` needs no terminating null.
  name.append(suffix, format_index_suffix(suffix, value));
}

void build_flat_name(std::string& name, std::string_view stem, const int* values, size_t count) {
  name.assign(stem);
  for (size_t i = 0; i < count; ++i) add_index_suffix(name, values[i]);
}

void build_flat_name(std::string& name, std::string_view stem, const IndexStack& indexes,
                     SuffixTable& suffixes) {
  name.assign(stem);
  char suffix[kSuffixSize];
  // Bottom entry first: values 2 then 3 append `_2_3`; an empty stack leaves the bare stem.
  for (const IndexVar& index : indexes)
    name.append(suffix, write_suffix(suffixes, suffix, index.value));
}

}  // namespace tarnflux
