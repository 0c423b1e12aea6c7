#include "symbols/declaration.h"

#include <optional>

#include "driver/context.h"
#include "expr/evaluator.h"
#include "expr/scan.h"
#include "expr/symbol_name.h"
#include "input/diagnostics.h"
#include "symbols/index_groups.h"

namespace {

constexpr CharSet kDeclaredNameDelimiters{"=[;#"};

// name [= expression]
bool plain_declaration(Context& ctx, char*& cursor, const SymbolTable& constants,
                       std::string_view name, SymbolTable& target) {
  Symbol entry = symbol_new(name);
  if (*cursor == '=') {
    ++cursor;
    if (!eval_expr(ctx, cursor, constants, IndexList{}, entry.value)) return false;
    entry.has_value = 1;
  }
  return symbol_append(ctx, target, entry);
}

}  // namespace

bool parse_declaration(Context& ctx, char*& cursor, const SymbolTable& constants,
                       IndexList global, SymbolTable& target) {
  if (*cursor == '\0') return true;
  const char* begin = cursor;
  std::string_view name = take_token(cursor, kDeclaredNameDelimiters);
  if (*cursor != '[') return plain_declaration(ctx, cursor, constants, name, target);

  // name[list] [= {values}]
  char* close = match_bracket(ctx, cursor);
  if (close == nullptr) return false;
  IndexStack own;
  size_t n;
  {
    TemporaryCut cut(close);
    ++cursor;
    if (!parse_decl_indexes(ctx, cursor, constants, global, own, n)) return false;
  }
  cursor = close + 1;
  skip_blanks(cursor);

  char* brace = nullptr;
  std::optional<TemporaryCut> brace_cut;
  if (*cursor == '=') {
    ++cursor;
    skip_blanks(cursor);
    if (*cursor != '{') {
      report(ctx, "expected '{' near %s\n", begin);
      return false;
    }
    brace = match_bracket(ctx, cursor);
    if (brace == nullptr) return false;
    brace_cut.emplace(brace);
    ++cursor;
    skip_blanks(cursor);
  }

  ScratchName scratch(ctx.names);
  std::string& flat = scratch.text();
  if (start_indexes(ctx, constants, own, n)) {
    do {
      if (!ranges_nonempty(own, n)) continue;
      flat.assign(name);
      for (const IndexVar& index : own) flat.append(index_suffix(index));
      Symbol entry = symbol_new(flat);
      if (brace != nullptr) {
        // One value per entry; the last one serves every entry after it,
        // evaluated again each time with the current index values.
        char* value = cursor;
        if (!eval_expr(ctx, cursor, constants, whole_list(own), entry.value)) return false;
        entry.has_value = 1;
        skip_blanks(cursor);
        if (*cursor == '\0') {
          cursor = value;
        } else if (*cursor == ',') {
          ++cursor;
        } else {
          report(ctx, "expected ',' after %s\n", begin);
          return false;
        }
      }
      if (!symbol_append(ctx, target, entry, name.size(), static_cast<int>(n))) return false;
    } while (next_indexes(ctx, constants, own, n));
  }
  if (brace != nullptr) {
    brace_cut.reset();
    cursor = brace + 1;
  }
  return true;
}
