// The statement expander: one objective or constraint text turned into lp
// text through the term writer, with `Sum`, `ForAll`, `If` and `int`
// expanded and names, constants and indexes resolved.
#pragma once

#include <cstdint>
#include <vector>

#include "expr/place_map.h"
#include "symbols/index_list.h"

struct Context;

// One item of a body as the expander met it: an operator, or a name read
// at a place whose site the name cache keeps.
struct BodyItem {
  char op;        // 0 for a name
  uint32_t site;  // the name's site
};

// A body made only of names and operators, as read the first time it was
// expanded: the later combinations go through its items without reading
// the text again.
struct BodyRecord {
  uint32_t first_item;
  uint32_t item_count;
};

struct ExpanderState {
  IndexStack current;        // groups of the enclosing Sum and ForAll, innermost on top
  std::vector<char> queued;  // operators of open bodies not yet given to the writer
  int depth = 0;             // bodies being expanded

  PlaceMap body_places;  // record number + 1, or -1 for a body that needs its text
  std::vector<BodyRecord> bodies;
  std::vector<BodyItem> body_items;
};

// Forgets every body: the statement buffer holds a new statement.
void clear_body_records(ExpanderState& state);

// Expands the text at the cursor up to its end or a '#'. `written` is set
// when something was written. False after a message.
bool expand_statement(Context& ctx, char*& cursor, bool& written);
