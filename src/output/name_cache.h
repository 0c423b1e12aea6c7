// What the expander learns about a name the first time it reads it at one
// place of a statement: where it ends, what kind of item it is, and how
// each subscript gets its value. A body is expanded once per combination of
// its indexes; with this the later combinations build the flat name without
// reading the name's text again, and guess the entry it names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/place_map.h"
#include "expr/evaluator.h"
#include "tables/symbol_table.h"

namespace tarnflux {

struct ExprState;
struct Session;

struct SubscriptPart {
  enum class Kind : uint8_t { kFixed, kIndex, kExpression };
  Kind kind;
  int value;       // kFixed: a number, or a constant that has a value
  uint32_t entry;  // kIndex: the bound index's place on the expander's list
  char* text;      // kExpression: evaluated again each time
};

struct NameSite {
  enum class Kind : uint8_t { kText, kNumber, kName };
  // How a name read here from what its place learnt is written, decided once:
  // a variable that its grid holds, a variable once its grid says it has the
  // name (or the warning is off), a constant of its grid, or the whole way.
  enum class WriteAs : uint8_t { kAny, kVariable, kVariableIfDeclared, kConstant };
  Kind kind;            // literal text, a plain number of the text, or a name to look up
  bool maybe_constant;  // some constant could have a name read here
  bool maybe_index;     // some index of the list could have a name read here
  char* end;            // just past the name and its subscripts
  std::string_view base;
  double number;  // kNumber: its value
  uint32_t first_part;
  uint32_t part_count;
  LookupHint constant_hint;
  LookupHint variable_hint;
  // The grids that alone can hold the names read here (model phase), or -1.
  int constant_grid;
  int variable_grid;
  // Every lookup of the name goes to a grid: a read gives the subscript
  // values only, and the flat name is built when it is needed.
  bool direct;
  // Every name read here is an entry of `variable_grid`: the subscripts'
  // ranges lie within the grid's, so the check for undeclared ones is moot.
  bool always_declared;
  WriteAs write_as;  // for a direct site's name; kAny on a first reading
};

struct NameCache {
  PlaceMap places;  // site number + 1
  std::vector<NameSite> sites;
  std::vector<SubscriptPart> parts;
  std::vector<SubscriptSpan> spans;  // scratch for learning
  NameSite passing{};                // a name read outside the statement buffer
  // The subscript values of the name just read, when it was read from what
  // its place had learnt and its place has a grid.
  bool has_values = false;
  int values[kMaxGridDims];
};

// What a word of a statement is, read as `base` and `subscripts`
// subscripts: literal text (its flat name begins with a digit or '.', such
// as `3x`), a plain number of the text (`2.5`, its value in `number`), or a
// name to look up.
NameSite::Kind word_kind(std::string_view base, size_t subscripts, double& number);

// Forgets every place: the statement buffer holds a new statement.
void clear_name_cache(NameCache& cache);

// True when a name was read at the cursor before: the word there is no
// keyword.
bool is_known_name(const Session& ctx, const NameCache& cache, const char* cursor);

// Reads the name at the cursor, from what was learnt about its place or,
// the first time, from its text; `flat` receives the flat name, which stays
// valid until the next read (`scratch` may hold it). Nothing is kept of
// text read once (`ExpressionPlans::once`). Null after a message.
NameSite* read_name_at(ExprState& ctx, NameCache& cache, const IndexStack& current, char*& cursor,
                       std::string& scratch, std::string_view& flat);

// Reads the name of `site` again, as read_name_at does at its place.
bool reread_name(ExprState& ctx, NameCache& cache, const IndexStack& current, NameSite& site,
                 std::string& scratch, std::string_view& flat);

// The value of a subscript that is a number or an index.
inline int unevaluated_value(const IndexVar* current, const SubscriptPart& part) {
  // An index's value is rounded like any subscript value: -2 gives -1; a
  // value that is not negative stays as it is.
  return part.kind == SubscriptPart::Kind::kFixed ? part.value
                                                  : to_index_int(current[part.entry].value);
}

// The subscript values of `site` from the one at `first` on, into `values`.
// False after the evaluator's message.
[[gnu::noinline]] bool read_values_from(ExprState& ctx, NameCache& cache, const IndexStack& current,
                                        const NameSite& site, uint32_t first);

// The subscript values of a direct site's name in this combination, into
// `values`; its flat name is left unbuilt. False after the evaluator's message.
inline bool read_subscript_values(ExprState& ctx, NameCache& cache, const IndexStack& current,
                                  const NameSite& site) {
  // Held apart from what the stores of values might touch.
  const SubscriptPart* parts = cache.parts.data() + site.first_part;
  const IndexVar* indexes = current.data();
  const uint32_t count = site.part_count;
  int* values = cache.values;
  cache.has_values = true;
  // Numbers and indexes, the subscripts of nearly every name, need no call.
  for (uint32_t i = 0; i < count; ++i) {
    if (parts[i].kind == SubscriptPart::Kind::kExpression)
      return read_values_from(ctx, cache, current, site, i);
    values[i] = unevaluated_value(indexes, parts[i]);
  }
  return true;
}

// The flat name of a direct site just read, built from its subscript values.
std::string_view direct_flat_name(const NameCache& cache, const NameSite& site,
                                  std::string& scratch);

}  // namespace tarnflux
