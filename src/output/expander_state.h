// What the expander keeps while it expands a statement: the groups of the
// enclosing Sum and ForAll, the operators of open bodies, and the records of
// bodies already expanded once.
#pragma once

#include <cstdint>
#include <vector>

#include "base/place_map.h"
#include "tables/index_list.h"

namespace tarnflux {

// One item of a body as the expander met it: an operator, a name read at
// a place whose site the name cache keeps, or a construct (a parenthesised
// value, `If`, `Sum`, `ForAll`, `int`): a `Sum` or `ForAll` replayed by its
// head, the others by their plans or again from their place.
struct BodyItem {
  enum class Kind : uint8_t { kOperator, kName, kParenthesised, kIf, kSum, kForAll, kInt };
  Kind kind;
  char op;        // kOperator
  uint32_t site;  // kName: the name's site
  char* place;    // a construct: its '(' or, after a keyword, the text after it
  // kParenthesised and kIf: the plan of its expression (of its condition)
  // + 1, once it holds for good (it was checked against sealed tables); 0
  // before.
  uint32_t plan = 0;
  // kIf, once it has a plan: its closing bracket, where its body begins,
  // and the body's record + 1 once it has one.
  char* close = nullptr;
  char* body = nullptr;
  int32_t record = 0;
  // kSum and kForAll: its head + 1, read with the body's record.
  uint32_t head = 0;
};

// What the text of a `Sum` or `ForAll` says before its body, read once: its
// closing bracket, where its body begins, and its group as the list gave it,
// no index started.
struct EnumerationHead {
  char* close;
  char* body;
  uint32_t first_entry;  // among the heads' entries
  uint32_t count;
  // Under a budget of text: what one reading of the body adds to a step of
  // the group.
  int64_t body_cost;
};

// A body as read the first time it was expanded: the later combinations go
// through its items without reading the text between them again.
struct BodyRecord {
  uint32_t first_item;
  uint32_t item_count;
  // Where the body's text begins: the messages of a construct read again
  // from its text show it from there.
  const char* text;
  int32_t program = 0;  // its program + 1 once compiled, -1 when it has none
};

struct ExpanderState {
  IndexStack current;        // groups of the enclosing Sum and ForAll, innermost on top
  std::vector<char> queued;  // operators of open bodies not yet given to the writer
  int depth = 0;             // bodies being expanded

  // Record number + 1; below 0, a body without a record (the expander's
  // kNeedsText, kExpandedOnce, kTooLong).
  PlaceMap body_places;
  std::vector<BodyRecord> bodies;
  std::vector<BodyItem> body_items;
  std::vector<EnumerationHead> heads;
  IndexStack head_entries;
};

// Forgets every body: the statement buffer holds a new statement.
inline void clear_body_records(ExpanderState& state) {
  state.body_places.clear();
  state.bodies.clear();
  state.body_items.clear();
  state.heads.clear();
  state.head_entries.clear();
}

}  // namespace tarnflux
