// The source of missing constant values.
#pragma once

#include <memory>

#include "input/line_file.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct DataState {
  std::unique_ptr<LineFile> data_source;  // none: prompting
  TablePlace constants_walked;            // entries before it all have values
  bool terminal_looked_at = false;        // standard input was asked whether a person types
};

}  // namespace tarnflux
