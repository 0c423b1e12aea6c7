// Flat names: a name followed by one "_%i" suffix per subscript value
// (`x[2,3]` is `x_2_3`), the form under which tables hold indexed entries
// and the lp model names variables; and the scratch strings they are built
// in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "tables/index_list.h"

namespace tarnflux {

// Appends "_%i" of `value` to the name.
void add_index_suffix(std::string& name, int value);

// Makes `name` the flat name of `stem` with the subscript values `values`.
void build_flat_name(std::string& name, std::string_view stem, const int* values, size_t count);

// Makes `name` the flat name of `stem` with the values of the indexes, from
// the bottom of the stack up.
void build_flat_name(std::string& name, std::string_view stem, const IndexStack& indexes,
                     SuffixTable& suffixes);

// True when `name` could be `stem` with subscript suffixes: it is `stem`, or
// `stem` and a '_' begin it.
inline bool extends_stem(std::string_view name, std::string_view stem) {
  return name.substr(0, stem.size()) == stem &&
         (name.size() == stem.size() || name[stem.size()] == '_');
}

// Strings lent out for flat names and given back in nesting order, so that
// reading a name allocates nothing once the pool has grown.
struct NamePool {
  std::vector<std::unique_ptr<std::string>> names;
  size_t used = 0;
};

class ScratchName {
 public:
  explicit ScratchName(NamePool& pool) : pool_(pool) {
    if (pool.used == pool.names.size()) pool.names.push_back(std::make_unique<std::string>());
    text_ = pool.names[pool.used++].get();
  }
  ~ScratchName() { --pool_.used; }
  ScratchName(const ScratchName&) = delete;
  ScratchName& operator=(const ScratchName&) = delete;
  std::string& text() { return *text_; }

 private:
  NamePool& pool_;
  std::string* text_;
};

}  // namespace tarnflux
