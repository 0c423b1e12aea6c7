// The model as the declarations build it: the constants and variables
// tables and the global index list.
#pragma once

#include "base/session.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct ModelTables : Session {
  using Session::Session;

  SymbolTable constants;
  SymbolTable variables;
  bool tables_hashed = false;  // both indexes complete: the model phase has begun
  IndexStack indexes;          // the global catalogue of declared indexes
};

}  // namespace tarnflux
