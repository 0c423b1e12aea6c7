#include "symbols/declarations_phase.h"

#include <string>

#include "base/char_set.h"
#include "base/diagnostics.h"
#include "data/data_input.h"
#include "data/data_state.h"
#include "expr/expr_state.h"
#include "input/input_state.h"
#include "input/statement_scanner.h"
#include "symbols/declaration.h"
#include "symbols/index_groups.h"

namespace tarnflux {

namespace {

// `debug:` lists what has been declared; the run then ends with status 1.
void print_debug_listing(const ModelTables& ctx) {
  OutputSink& out = ctx.stdout_sink;
  out.write("Indexes:\n");
  print_indexes(out, whole_list(ctx.indexes));
  out.write("Constants:\n");
  print_symbols(out, ctx.constants);
  out.write("Variables:\n");
  print_symbols(out, ctx.variables);
}

// The first word of an `input:` statement names the data source.
std::string first_word(const char* text) {
  while (*text != '\0' && kPlainBlanks.contains(*text)) ++text;
  const char* end = text;
  while (!kPlainBlanks.contains(*end)) ++end;
  return std::string(text, end);
}

}  // namespace

bool declarations_phase(ExprState& ctx, InputState& files, DataState& data, char*& cursor,
                        int& section) {
  bool has_keyword;
  bool had_text = false;  // a statement with more than its keyword
  for (;;) {
    Read got = next_statement(ctx, *files.model_input, cursor, section, has_keyword);
    forget_expressions(ctx);  // the plans and brackets knew the text that was there
    if (got != Read::kLine) {
      cursor = nullptr;
      if (got == Read::kError) return false;
      // A model whose objective is missing or misspelt would otherwise
      // give an empty lp model and success.
      if (had_text) {
        report(ctx, "no max: or min: statement\n");
        return false;
      }
      return true;
    }
    if (section == kDebug) {
      print_debug_listing(ctx);
      return false;
    }
    // Every keyword but `input:` first gives the constants declared so far
    // their values, so that the new section can use them.
    if (has_keyword && section != kDataSource && !read_missing_values(ctx, data)) return false;
    if (rest_is_empty(cursor)) continue;
    had_text = true;
    switch (section) {
      case kConstants:
        if (!parse_declaration(ctx, cursor, ctx.constants, whole_list(ctx.indexes), ctx.constants,
                               Declares::kConstants)) {
          return false;
        }
        break;
      case kVariables:
        if (!parse_declaration(ctx, cursor, ctx.constants, whole_list(ctx.indexes), ctx.variables,
                               Declares::kVariables)) {
          return false;
        }
        break;
      case kIndexes: {
        IndexVar entry;
        if (!parse_index_decl(ctx, cursor, ctx.constants, whole_list(ctx.indexes), entry)) {
          return false;
        }
        push_index(ctx.indexes, std::move(entry));
        break;
      }
      case kMaximise:
      case kMinimise: return true;
      case kDataSource:
        if (!set_data_source(ctx, data, files, first_word(cursor))) return false;
        break;
      default:  // constraints before the objective, statements before any keyword
        if (ctx.observer != nullptr) ctx.observer->statement_passed(cursor, section);
        break;
    }
  }
}

}  // namespace tarnflux
