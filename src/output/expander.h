// The statement expander: one objective or constraint text turned into lp
// text through the term writer, with `Sum`, `ForAll`, `If` and `int`
// expanded and names, constants and indexes resolved.
#pragma once

#include <vector>

#include "symbols/index_list.h"

struct Context;

struct ExpanderState {
  IndexStack current;        // groups of the enclosing Sum and ForAll, innermost on top
  std::vector<char> queued;  // operators of open bodies not yet given to the writer
  int depth = 0;             // bodies being expanded
};

// Expands the text at the cursor up to its end or a '#'. `written` is set
// when something was written. False after a message.
bool expand_statement(Context& ctx, char*& cursor, bool& written);
