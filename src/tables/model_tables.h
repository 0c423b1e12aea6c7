// The model as the declarations build it: the constants and variables
// tables and the global index list.
#pragma once

#include "base/session.h"
#include "tables/index_list.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct ModelTables : Session {
  // `hash_seed` keys the hash of every table of names (the program draws
  // one per run; tests keep the fixed one, so that runs repeat exactly).
  ModelTables(InputStream& in, OutputSink& out, OutputSink& err, uint64_t hash_seed)
      : Session(in, out, err),
        constants(name_hash_key(hash_seed)),
        variables(name_hash_key(hash_seed)),
        indexes(name_hash_key(hash_seed)) {}

  SymbolTable constants;
  SymbolTable variables;
  IndexCatalogue indexes;  // the global catalogue of declared indexes
};

// Seals both tables for the model phase, from which on they are only read.
inline void seal_tables(ModelTables& model) {
  seal_table(model.constants);
  seal_table(model.variables);
}

}  // namespace tarnflux
