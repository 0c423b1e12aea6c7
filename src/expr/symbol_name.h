// Subscripted names: `x[i+1, 2]` read in the current bindings and turned into
// the flat name `x_4_2` under which tables hold it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr/numbers.h"
#include "symbols/index_list.h"
#include "symbols/symbol_table.h"

struct Context;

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

// Where one subscript's text begins and where its evaluation stopped.
struct SubscriptSpan {
  char* begin;
  char* end;
};

// Reads the name at the cursor and evaluates its subscripts with the given
// tables; `flat` receives the flat name. The cursor ends just past the ']',
// or on the delimiter that ended a name without subscripts. When `spans` is
// given it receives the text of each subscript. False after a message.
bool read_symbol_name(Context& ctx, char*& cursor, const SymbolTable& constants, IndexList indexes,
                      std::string& flat, std::vector<SubscriptSpan>* spans = nullptr);

// Appends "_%i" of `value` to the name.
void add_index_suffix(std::string& name, int value);
