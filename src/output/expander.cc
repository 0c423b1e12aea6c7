#include "output/expander.h"

#include <algorithm>
#include <cassert>

#include "base/diagnostics.h"
#include "expr/evaluator.h"
#include "expr/scan.h"
#include "input/statement_scanner.h"
#include "output/body_program.h"
#include "output/name_cache.h"
#include "output/output_state.h"
#include "output/row_template.h"
#include "output/term_writer.h"
#include "symbols/index_groups.h"

namespace tarnflux {

namespace {

// A keyword's code is the kind of body item its construct is (never 0).
constexpr int keyword_code(BodyItem::Kind kind) { return static_cast<int>(kind); }

// ORDER: lookups search from the last entry to the first.
constexpr Keyword kExpressionKeywords[] = {{"If", keyword_code(BodyItem::Kind::kIf)},
                                           {"Sum", keyword_code(BodyItem::Kind::kSum)},
                                           {"ForAll", keyword_code(BodyItem::Kind::kForAll)},
                                           {"int", keyword_code(BodyItem::Kind::kInt)}};

constexpr CharSet kOperatorChars{"+-*/=<>;"};

// What follows each combination of a `Sum` (kind kSum) or a `ForAll` that
// wrote something.
constexpr char separator_of(BodyItem::Kind kind) {
  return kind == BodyItem::Kind::kSum ? '+' : ';';
}

IndexList current_list(OutputState& ctx) { return whole_list(ctx.expander.current); }

// An item of the statement itself, outside every body, is read once; so is
// one of a body read the first time. A group's ranges are not items: they
// are read again at every start of their wheels.
bool item_read_once(const OutputState& ctx) { return ctx.plans.once || ctx.expander.depth == 0; }

// Operators of a body wait until an item follows them in that body; at the
// statement level they go to the writer at once. False when the writer fails.
inline bool queue_operator(OutputState& ctx, char op) {
  if (ctx.expander.depth == 0) return put_operator(ctx.writer, op);
  ctx.expander.queued.push_back(op);
  return true;
}

// Gives the writer the operators `ops`, in order.
[[gnu::always_inline]] inline bool give_operators(TermWriter& w, std::string_view ops) {
  for (char op : ops) {
    if (!put_operator(w, op)) return false;
  }
  return true;
}

// An item is about to be written: every operator waiting before it goes first.
[[gnu::always_inline]] inline bool release_queued(OutputState& ctx) {
  std::vector<char>& queued = ctx.expander.queued;
  if (queued.empty()) return true;
  if (!give_operators(ctx.writer, std::string_view(queued.data(), queued.size()))) return false;
  queued.clear();
  return true;
}

// The relation at the cursor: "<=", ">=", "=<" and "=>" are one operator.
char take_operator(char*& cursor) {
  char c = *cursor++;
  if (c == '<' || c == '>' || c == '=') {
    char next = *cursor;
    char pair = 0;
    if (next == '=' && c != '=') pair = c == '<' ? kLessEqual : kGreaterEqual;
    if (c == '=' && next == '<') pair = kLessEqual;
    if (c == '=' && next == '>') pair = kGreaterEqual;
    if (pair != 0) {
      ++cursor;
      return pair;
    }
  }
  return c;
}

// The entries that the name just read at `site` names. Where a grid alone
// can hold them, the subscripts' values find the entry without the name.
[[gnu::always_inline]] inline Found lookup_constant(OutputState& ctx, NameSite& site,
                                                    std::string_view flat) {
  if (!site.maybe_constant) return Found{};
  if (site.constant_grid >= 0 && ctx.name_cache.has_values) {
    return find_in_grid(ctx.constants, site.constant_grid, ctx.name_cache.values);
  }
  return find_symbol(ctx.constants, flat, site.constant_hint);
}

[[gnu::always_inline]] inline Found lookup_variable(OutputState& ctx, NameSite& site,
                                                    std::string_view flat) {
  if (site.variable_grid >= 0 && ctx.name_cache.has_values) {
    return find_in_grid(ctx.variables, site.variable_grid, ctx.name_cache.values);
  }
  return find_symbol(ctx.variables, flat, site.variable_hint);
}

// What a body's first expansion records; null where nothing is recorded.
struct Recording {
  std::vector<BodyItem> items;
  bool whole = true;  // every item so far can be replayed
};

bool write_any_site(OutputState& ctx, NameSite& site, std::string_view flat);

// Writes the name just read at `site` (its flat name `flat`, if it was
// built): literal text, a constant, a bound index or a variable. The names
// that a grid alone holds, met once per output term, are settled as their
// site decided once; the rest go the whole way. False when the writer fails.
[[gnu::always_inline]] inline bool write_site(OutputState& ctx, NameSite& site,
                                              std::string_view flat) {
  if (!release_queued(ctx)) return false;
  if (ctx.name_cache.has_values) {
    switch (site.write_as) {
      case NameSite::WriteAs::kVariableIfDeclared:
        if (!ctx.quiet && !lookup_variable(ctx, site, flat)) break;
        [[fallthrough]];
      case NameSite::WriteAs::kVariable:
        return write_name(ctx.writer, site.base, ctx.name_cache.values, site.part_count);
      case NameSite::WriteAs::kConstant:
        if (NameValue value = name_value_of(lookup_constant(ctx, site, flat), IndexList{}, flat);
            value.kind == NameValue::Kind::kConstant) {
          put_number(ctx.writer, value.value);
          return true;
        }
        break;
      case NameSite::WriteAs::kAny: break;
    }
  }
  return write_any_site(ctx, site, flat);
}

[[gnu::noinline]] bool write_any_site(OutputState& ctx, NameSite& site, std::string_view flat) {
  switch (site.kind) {
    case NameSite::Kind::kNumber:
      // A plain number of the text may fold with a neighbouring number.
      put_literal(ctx.writer, flat, site.number);
      break;
    case NameSite::Kind::kText:  // such as `3x`: written as it stands
      return write_text(ctx.writer, flat);
    case NameSite::Kind::kName:
      if (NameValue value = name_value_of(lookup_constant(ctx, site, flat),
                                          site.maybe_index ? current_list(ctx) : IndexList{}, flat);
          value.kind != NameValue::Kind::kNone) {
        put_number(ctx.writer, value.value);
      } else if (site.direct && site.variable_grid >= 0 && ctx.name_cache.has_values &&
                 (ctx.quiet || site.always_declared || lookup_variable(ctx, site, flat))) {
        return write_name(ctx.writer, site.base, ctx.name_cache.values, site.part_count);
      } else {
        ScratchName scratch(ctx.names);
        if (site.direct && ctx.name_cache.has_values) {
          flat = direct_flat_name(ctx.name_cache, site, scratch.text());
        }
        bool undeclared =
            (!ctx.quiet || ctx.observer != nullptr) && !lookup_variable(ctx, site, flat);
        if (undeclared && ctx.observer != nullptr)
          ctx.observer->undeclared_variable(site.base, site.part_count, flat);
        if (undeclared && !ctx.quiet) {
          report(ctx, "%.*s: undeclared variable\n", static_cast<int>(flat.size()), flat.data());
        }
        if (!write_text(ctx.writer, flat)) return false;
        if (flat == "int")
          return put_operator(ctx.writer, ' ');  // `int@y`: '@' ends a name, not a word
      }
      break;
  }
  return true;
}

// What waits to be written before the next item: the operator queued or
// held last, 'n' for a number, or 0 for nothing, so that the item is
// joined to what was written last.
char waiting_before(const OutputState& ctx) {
  const TermWriter& w = ctx.writer;
  if (!ctx.expander.queued.empty()) return ctx.expander.queued.back();
  if (w.has_deferred) return w.deferred_op;
  if (w.has_number) return 'n';
  return w.pending_op;
}

// Tells the observer of the construct `keyword` at `at` what waits before
// it: a sign, a '*' or '/', or a number.
void note_construct(const OutputState& ctx, Observer& observer, const char* at,
                    std::string_view keyword) {
  char before = waiting_before(ctx);
  bool sign = before == '-' || before == '*' || before == '/';
  const TermWriter& w = ctx.writer;
  bool factor = ctx.expander.queued.empty() && w.has_number;
  observer.construct_begin(at, keyword, sign ? before : 0, factor ? &w.number : nullptr);
}

// write_site for the observer, told what the item was and what stood
// before it.
[[gnu::noinline]] bool write_observed(OutputState& ctx, NameSite& site, const char* at,
                                      std::string_view flat) {
  char before = waiting_before(ctx);
  if (!write_site(ctx, site, flat)) return false;
  ctx.observer->item_written(at, ctx.writer.has_number ? ItemKind::kNumber : ItemKind::kName, flat,
                             before);
  return true;
}

// A name at the cursor.
bool expand_name(OutputState& ctx, char*& cursor, bool& written, Recording* recording) {
  ScratchName scratch(ctx.names);
  std::string_view flat;
  char* start = cursor;
  NameSite* site;
  {
    ReadOnce once(ctx.plans, item_read_once(ctx));
    site = read_name_at(ctx, ctx.name_cache, ctx.expander.current, cursor, scratch.text(), flat);
  }
  if (site == nullptr) return false;
  if (recording != nullptr) {
    if (site == &ctx.name_cache.passing) {
      recording->whole = false;
    } else {
      uint32_t number = static_cast<uint32_t>(site - ctx.name_cache.sites.data());
      recording->items.push_back(BodyItem{BodyItem::Kind::kName, 0, number, nullptr});
    }
  }
  written = true;
  if (ctx.observer != nullptr) [[unlikely]]
    return write_observed(ctx, *site, start, flat);
  return write_site(ctx, *site, flat);
}

bool expand_items(OutputState& ctx, char*& cursor, bool& written, Recording* recording);
bool put_value(OutputState& ctx, double value, bool& written);
uint32_t lasting_plan(OutputState& ctx, const char* text);
bool expand_construct(OutputState& ctx, BodyItem::Kind kind, char*& cursor, const char* start,
                      bool& written, uint32_t* head = nullptr);

bool if_body(OutputState& ctx, double condition, char* body, char* close, bool& written,
             int32_t record = 0);
bool replay_enumeration(OutputState& ctx, const BodyItem& item, bool& written);

// What item `at`, an `If` just expanded from its text, keeps to be replayed
// by the plan of its condition, where that holds for good.
void learn_if(OutputState& ctx, size_t at) {
  BodyItem& item = ctx.expander.body_items[at];
  char* open = item.place;
  skip_blanks(open);
  uint32_t plan = lasting_plan(ctx, open + 1);
  if (plan == 0) return;
  char* after = ctx.plans.plans[plan - 1].end;
  skip_blanks(after);
  assert(*after == ';');
  item.close = match_bracket(ctx, open);  // matched before: nothing to say
  item.body = after + 1;
  item.plan = plan;
}

// The construct that is item `at` of the body items. A parenthesised value
// goes by the plan of its expression once the plan holds for good, and an
// `If` by the plan of its condition, unless it gives up: then its text says
// why.
bool replay_construct(OutputState& ctx, size_t at, const char* body, bool& written) {
  const BodyItem item = ctx.expander.body_items[at];
  if (double value;
      item.plan > 0 && run_plan(ctx, ctx.plans, ctx.plans.plans[item.plan - 1], value)) {
    if (item.kind == BodyItem::Kind::kParenthesised) return put_value(ctx, value, written);
    assert(item.kind == BodyItem::Kind::kIf);
    if (!if_body(ctx, value, item.body, item.close, written, item.record)) return false;
    // The second expansion of the body settles whether it has a record.
    if (item.record == 0) {
      ctx.expander.body_items[at].record =
          std::max(ctx.expander.body_places.get(ctx.line_buffer, item.body), 0);
    }
    return true;
  }
  if (item.head > 0) return replay_enumeration(ctx, item, written);
  char* place = item.place;
  if (!expand_construct(ctx, item.kind, place, body, written)) return false;
  if (item.plan == 0) {
    if (item.kind == BodyItem::Kind::kParenthesised)
      ctx.expander.body_items[at].plan = lasting_plan(ctx, item.place + 1);
    if (item.kind == BodyItem::Kind::kIf) learn_if(ctx, at);
  }
  return true;
}

// The items of a recorded body, in the order the text gave them; `body` is
// where its text begins.
[[gnu::always_inline]] inline bool replay_items(OutputState& ctx, const BodyRecord recorded,
                                                const char* body, bool& written) {
  const BodyItem* items = ctx.expander.body_items.data() + recorded.first_item;
  for (uint32_t i = 0; i < recorded.item_count; ++i) {
    const BodyItem& item = items[i];
    if (item.kind == BodyItem::Kind::kOperator) {
      if (!queue_operator(ctx, item.op)) return false;
      continue;
    }
    if (item.kind != BodyItem::Kind::kName) {
      if (!replay_construct(ctx, recorded.first_item + i, body, written)) return false;
      // A body inside the construct, expanded for the first time, may have
      // added its record and moved the items.
      items = ctx.expander.body_items.data() + recorded.first_item;
      continue;
    }
    NameSite& site = ctx.name_cache.sites[item.site];
    written = true;
    if (site.direct) {  // its name is not needed to know what it is
      if (!read_subscript_values(ctx, ctx.name_cache, ctx.expander.current, site) ||
          !write_site(ctx, site, {})) {
        return false;
      }
      continue;
    }
    if (site.kind == NameSite::Kind::kNumber) {
      // A plain number of the text, such as the 0 of `<= 0`: its site
      // keeps its text and its value.
      if (!write_site(ctx, site, site.base)) return false;
      continue;
    }
    ScratchName scratch(ctx.names);
    std::string_view flat;
    if (!reread_name(ctx, ctx.name_cache, ctx.expander.current, site, scratch.text(), flat) ||
        !write_site(ctx, site, flat)) {
      return false;
    }
  }
  return true;
}

bool replay_body(OutputState& ctx, uint32_t record, const char* body, bool& written) {
  return replay_items(ctx, ctx.expander.bodies[record], body, written);
}

// What the body places keep beside record numbers + 1: a body that needs
// its text, one read once so far, and one too long to record.
constexpr int32_t kNeedsText = -1;
constexpr int32_t kExpandedOnce = -2;
constexpr int32_t kTooLong = -3;

// The longest body recorded. A record keeps some 40 bytes a byte of the
// body's text (a site, items and places for each name), and so at most
// about 170 MB. A longer body is read from its text each time, learning
// nothing, in a few bytes a byte, at some four times the instructions of
// a replay.
constexpr size_t kLongestRecord = size_t{4} << 20;

// A body from its record or from its text: the first time as text read
// once, since many bodies are read no more (the body of an `If` outside
// every other, of a group of one combination); the second time while it is
// recorded. The body's text ends at `close`, where it is cut.
bool run_body(OutputState& ctx, char* body, const char* close, bool& written) {
  ExpanderState& state = ctx.expander;
  int32_t known = state.body_places.get(ctx.line_buffer, body);
  ReadOnce once(ctx.plans, known == 0 || known == kTooLong);
  if (known > 0) return replay_body(ctx, static_cast<uint32_t>(known - 1), body, written);
  if (known == kNeedsText || known == kTooLong || ctx.plain ||
      !PlaceMap::contains(ctx.line_buffer, body)) {
    return expand_items(ctx, body, written, nullptr);
  }
  char* start = body;
  if (known == 0) {
    if (!expand_items(ctx, body, written, nullptr)) return false;
    state.body_places.set(
        ctx.line_buffer, start,
        static_cast<size_t>(close - start) > kLongestRecord ? kTooLong : kExpandedOnce);
    return true;
  }
  Recording recording;
  if (!expand_items(ctx, body, written, &recording)) return false;
  int32_t value = kNeedsText;
  if (recording.whole) {
    state.bodies.push_back(BodyRecord{static_cast<uint32_t>(state.body_items.size()),
                                      static_cast<uint32_t>(recording.items.size())});
    state.body_items.insert(state.body_items.end(), recording.items.begin(), recording.items.end());
    value = static_cast<int32_t>(state.bodies.size());
  }
  state.body_places.set(ctx.line_buffer, start, value);
  return true;
}

// A body about to be expanded: returns where its queued operators begin.
[[gnu::always_inline]] inline size_t open_body(ExpanderState& state) {
  ++state.depth;
  return state.queued.size();
}

// A body just expanded, `ok` unless it failed: one that wrote nothing
// leaves no operator behind; the operators after the last item of one that
// did wait on in the enclosing body, for an item there, or go to the writer
// at the statement level.
[[gnu::always_inline]] inline bool close_body(OutputState& ctx, size_t base, bool ok,
                                              bool body_written) {
  ExpanderState& state = ctx.expander;
  --state.depth;
  if (!ok) return false;
  if (!body_written) {
    state.queued.resize(base);
  } else if (state.depth == 0) {
    return release_queued(ctx);
  }
  return true;
}

// Expands the body of a construct, the text from `body` to the cut at its
// closing bracket, `close`. `record`, when not 0, is the body's record
// number + 1: a number, not a pointer, as the records may grow while bodies
// inside this one are read.
[[gnu::always_inline]] inline bool expand_body(OutputState& ctx, char* body, const char* close,
                                               bool& body_written, int32_t record = 0) {
  size_t base = open_body(ctx.expander);
  // A replay learns nothing of the text: it is read once only inside a body
  // read once, whose constructs then wait for a later replay to learn.
  bool ok = record > 0 ? replay_body(ctx, static_cast<uint32_t>(record - 1), body, body_written)
                       : run_body(ctx, body, close, body_written);
  return close_body(ctx, base, ok, body_written);
}

// The value of a parenthesised expression, after the operators waiting.
bool put_value(OutputState& ctx, double value, bool& written) {
  if (!release_queued(ctx)) return false;
  put_number(ctx.writer, value);
  written = true;
  return true;
}

// ( expression )
bool expand_parenthesised(OutputState& ctx, char*& cursor, bool& written) {
  char* open = cursor;
  char* close = match_bracket(ctx, cursor);
  if (close == nullptr) return false;
  double value;
  {
    TemporaryCut cut(close);
    ReadOnce once(ctx.plans, item_read_once(ctx));
    ++cursor;
    if (!eval_expr(ctx, cursor, ctx.constants, current_list(ctx), value)) return false;
  }
  cursor = close + 1;
  if (ctx.observer == nullptr) return put_value(ctx, value, written);
  char before = waiting_before(ctx);
  if (!put_value(ctx, value, written)) return false;
  ctx.observer->item_written(open, ItemKind::kNumber, {}, before);
  return true;
}

// The plan + 1 of the expression at `text`, just evaluated, where it holds
// for every later combination; else 0.
uint32_t lasting_plan(OutputState& ctx, const char* text) {
  const Plan* plan = find_plan(ctx, ctx.plans, text, ctx.constants, current_list(ctx));
  return plan != nullptr && plan->settled ? plan_number(ctx.plans, plan) : 0;
}

// The opening bracket of a construct, cut at its match. Null after a message.
char* open_construct(OutputState& ctx, char*& cursor, const char* start) {
  skip_blanks(cursor);
  if (*cursor != '(') {
    report(ctx, "%s: expected '('\n", start);
    return nullptr;
  }
  return match_bracket(ctx, cursor);
}

// The body of an `If` whose condition has the value `condition`, the text
// cut at its closing bracket: expanded where the condition holds. `record`
// as for expand_body.
bool if_body(OutputState& ctx, double condition, char* body, char* close, bool& written,
             int32_t record) {
  if (to_index_int(condition) == 0) return true;
  TemporaryCut cut(close);
  bool body_written = false;
  if (!expand_body(ctx, body, close, body_written, record)) return false;
  if (body_written) written = true;
  return true;
}

// If(condition; body)
bool expand_if(OutputState& ctx, char*& cursor, const char* start, bool& written) {
  if (ctx.observer != nullptr) note_construct(ctx, *ctx.observer, cursor, "If");
  char* keyword_end = cursor;
  char* close = open_construct(ctx, cursor, start);
  if (close == nullptr) return false;
  double condition;
  char* body;
  {
    TemporaryCut cut(close);
    ReadOnce once(ctx.plans, item_read_once(ctx));
    ++cursor;
    char* at = cursor;
    if (!eval_expr(ctx, cursor, ctx.constants, current_list(ctx), condition)) return false;
    if (ctx.observer != nullptr) {
      if (int holds = to_index_int(condition); holds != condition)
        ctx.observer->made_integer(at, condition, holds, IntegerUse::kCondition);
    }
    skip_blanks(cursor);
    if (*cursor != ';') {
      report(ctx, "%s: expected ';'\n", start);
      return false;
    }
    body = cursor + 1;
  }
  cursor = close + 1;
  if (ctx.observer == nullptr) return if_body(ctx, condition, body, close, written);
  bool expanded = if_body(ctx, condition, body, close, written);
  ctx.observer->construct_end(keyword_end);
  return expanded;
}

// After the body of one combination of an enumeration: the separator, if
// it wrote something.
[[gnu::always_inline]] inline bool end_combination(OutputState& ctx, bool body_written,
                                                   char separator, bool& written) {
  if (!body_written) return true;
  if (!queue_operator(ctx, separator)) return false;
  written = true;
  return true;
}

// One combination of a row by the body's record, and the separator after it
// if it wrote something.
[[gnu::always_inline]] inline bool replay_combination(OutputState& ctx, const BodyRecord recorded,
                                                      const char* body, char separator,
                                                      bool& written) {
  bool body_written = false;
  size_t base = open_body(ctx.expander);
  bool ok = replay_items(ctx, recorded, body, body_written);
  return close_body(ctx, base, ok, body_written) &&
         end_combination(ctx, body_written, separator, written);
}

// The entry that the lookup of `step` names in a row where the fastest
// index's value is `v`.
[[gnu::always_inline]] inline Found find_in_row(const SymbolTable& table, const ProgramStep& step,
                                                const RowLookup& row, const int* values, int v) {
  return row.spanned ? find_in_span(table, step.grid, row.span, v)
                     : find_in_grid(table, step.grid, values + step.first_value);
}

// Looks up the names of a program's steps that need their entry before
// anything is written, and runs the plans of its parenthesised values: the
// values go to `found`. False when a name has no entry or no value, or a
// plan gives up, and the combination goes the whole way.
[[gnu::always_inline]] inline bool look_up_steps(OutputState& ctx, const BodyProgram& program,
                                                 const int* values, int v, double* found) {
  const BodyPrograms& programs = ctx.programs;
  const uint32_t* lookups = programs.lookups.data() + program.first_lookup;
  const RowLookup* rows = programs.row_lookups.data();
  for (uint32_t l = 0; l < program.lookups; ++l) {
    const ProgramStep& step = programs.steps[lookups[l]];
    if (step.kind == ProgramStep::Kind::kConstant) {
      Found entry = find_in_row(ctx.constants, step, rows[l], values, v);
      if (!entry || !entry.has_value) return false;
      *found++ = entry.value;
    } else if (step.kind == ProgramStep::Kind::kCheckedVariable) {
      if (!find_in_row(ctx.variables, step, rows[l], values, v)) return false;
    } else if (!run_plan(ctx, ctx.plans, ctx.plans.plans[step.place], *found++)) {
      return false;
    }
  }
  return true;
}

bool is_variable(const ProgramStep& step) {
  return step.kind == ProgramStep::Kind::kVariable ||
         step.kind == ProgramStep::Kind::kCheckedVariable;
}

// One combination of a body by its program, its lookups done, each name
// written from its prefix in the row; `kTraced` while the row's template
// is made, which is told where the fastest index's suffixes go.
template <bool kTraced = false>
[[gnu::always_inline]] inline bool run_steps(OutputState& ctx, const BodyProgram& program,
                                             const int* values, const double* found) {
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  const RowName* names = programs.names.data();
  const char* ops = programs.ops.data();
  TermWriter& w = ctx.writer;
  for (uint32_t s = 0; s < program.step_count; ++s) {
    const ProgramStep& step = steps[s];
    for (uint32_t o = 0; o < step.op_count; ++o) {
      if (!put_operator(w, ops[step.first_op + o])) return false;
    }
    // Variables, the items of nearly every term, first.
    if (is_variable(step)) {
      const RowName name = names[s];
      if (!write_name(w, std::string_view(programs.prefixes.data() + name.at, name.size),
                      values + step.first_value + name.made, step.count - name.made)) {
        return false;
      }
      if constexpr (kTraced) {
        if (name.made < step.count)
          trace_suffix(w, values[step.first_value + name.made], name.tail_size, name.single);
      }
      continue;
    }
    switch (step.kind) {
      case ProgramStep::Kind::kConstant:
      case ProgramStep::Kind::kValue: put_number(w, *found++); break;
      case ProgramStep::Kind::kNumber: put_literal(w, step.base, step.number); break;
      case ProgramStep::Kind::kFixed: put_number(w, step.number); break;
      case ProgramStep::Kind::kIndex: put_number(w, ctx.expander.current[step.place].value); break;
      case ProgramStep::Kind::kText:
        if (!write_text(w, step.base)) return false;
        break;
      default: assert(false);
    }
  }
  return true;
}

// What a row's combinations write, where it is one of the usual terms.
enum class RowShape {
  kSteps,       // any steps
  kOneName,     // one variable: nearly every row of a constraint
  kNumberName,  // a computed number and a variable: nearly every objective's
};

bool is_computed_number(const ProgramStep& step) {
  return step.kind == ProgramStep::Kind::kConstant || step.kind == ProgramStep::Kind::kValue ||
         step.kind == ProgramStep::Kind::kFixed || step.kind == ProgramStep::Kind::kIndex;
}

// The shape of a program's row; a variable's subscript that the row
// changes, where it is the last, is then the fastest index's value itself,
// between the name's prefix and its tail.
RowShape row_shape(const BodyPrograms& programs, const BodyProgram& program) {
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  const ProgramStep& last = steps[program.step_count - 1];
  if (!is_variable(last) || !programs.names[program.step_count - 1].single) return RowShape::kSteps;
  if (program.step_count == 1 && last.op_count == 0) return RowShape::kOneName;
  if (program.step_count == 2 && is_computed_number(steps[0]) && steps[0].op_count == 0 &&
      (last.op_count == 0 || (last.op_count == 1 && programs.ops[last.first_op] == '*'))) {
    return RowShape::kNumberName;
  }
  return RowShape::kSteps;
}

// Sets the subscript values of a program that the row does not change, and
// makes each name's prefix up to its first subscript that it does. Returns
// the row's shape.
RowShape start_program_row(OutputState& ctx, const BodyProgram& program) {
  BodyPrograms& programs = ctx.programs;
  const IndexStack& current = ctx.expander.current;
  const auto fastest = static_cast<uint32_t>(current.size() - 1);
  int* values = programs.values.data();
  // What the row does to each value, by its place among the program's.
  programs.changes.assign(program.value_count, kKept);
  auto change = [&](uint32_t at) -> uint8_t& { return programs.changes[at - program.first_value]; };
  for (uint32_t x = 0; x < program.index_count; ++x) {
    const ProgramIndex index = programs.indexes[program.first_index + x];
    values[index.value] = to_index_int(current[index.entry].value);
    if (index.entry == fastest) change(index.value) = kSet;
  }
  // True when the row changes subscript `p` of `step`.
  auto varies = [&](const ProgramStep& step, uint32_t p) {
    return change(step.first_value + p) != kKept;
  };
  programs.found.resize(program.lookups);
  programs.prefixes.clear();
  programs.names.assign(program.step_count, RowName{});
  for (uint32_t s = 0; s < program.step_count; ++s) {
    const ProgramStep& step = programs.steps[program.first_step + s];
    if (!is_variable(step)) continue;
    uint32_t made = 0;
    while (made < step.count && !varies(step, made)) ++made;
    RowName& name = programs.names[s];
    name.at = static_cast<uint32_t>(programs.prefixes.size());
    name.made = made;
    programs.prefixes.resize(name.at + step.base.size() + made * kSuffixSize);
    name.size = static_cast<uint32_t>(put_flat_name(programs.prefixes.data() + name.at, step.base,
                                                    values + step.first_value, made, ctx.suffixes));
    programs.prefixes.resize(name.at + name.size);
    uint32_t after = made + 1;
    while (after < step.count && !varies(step, after)) ++after;
    name.single = made < step.count && after == step.count;
    if (!name.single) continue;
    name.tail_at = static_cast<uint32_t>(programs.prefixes.size());
    programs.prefixes.resize(name.tail_at + (step.count - made - 1) * kSuffixSize);
    name.tail_size = static_cast<uint32_t>(put_flat_name(programs.prefixes.data() + name.tail_at,
                                                         {}, values + step.first_value + made + 1,
                                                         step.count - made - 1, ctx.suffixes));
    programs.prefixes.resize(name.tail_at + name.tail_size);
  }
  // A lookup whose last subscript alone the row changes takes its grid's
  // span once; a constant's value then needs no subscript values of its own.
  programs.row_lookups.assign(program.lookups + 1, RowLookup{});
  auto span_lookup = [&](const ProgramStep& step, const SymbolTable& table, RowLookup& row) {
    uint32_t p = 0;
    while (p < step.count && !varies(step, p)) ++p;
    if (p == step.count) return;
    for (uint32_t after = p + 1; after < step.count; ++after) {
      if (varies(step, after)) return;
    }
    row.spanned = grid_span_along(table, table.grids[static_cast<size_t>(step.grid)],
                                  values + step.first_value, p, row.span);
    if (row.spanned && step.kind == ProgramStep::Kind::kConstant)
      change(step.first_value + p) = kUnneeded;
  };
  for (uint32_t l = 0; l < program.lookups; ++l) {
    const ProgramStep& step = programs.steps[programs.lookups[program.first_lookup + l]];
    if (step.kind == ProgramStep::Kind::kConstant)
      span_lookup(step, ctx.constants, programs.row_lookups[l]);
    else if (step.kind == ProgramStep::Kind::kCheckedVariable)
      span_lookup(step, ctx.variables, programs.row_lookups[l]);
  }
  if (program.condition > 0)
    span_lookup(programs.steps[program.condition - 1], ctx.constants,
                programs.row_lookups[program.lookups]);
  const RowShape shape = row_shape(programs, program);
  if (shape == RowShape::kOneName) {
    // A variable that is checked by all its subscripts needs them all.
    const uint32_t s = program.step_count - 1;
    const ProgramStep& name = programs.steps[program.first_step + s];
    const RowLookup* checked =
        program.lookups > 0 ? &programs.row_lookups[program.lookups - 1] : nullptr;
    if (name.kind == ProgramStep::Kind::kVariable || (checked != nullptr && checked->spanned))
      change(name.first_value + programs.names[s].made) = kUnneeded;
  }
  programs.varying.clear();
  for (uint32_t at = program.first_value; at < program.first_value + program.value_count; ++at) {
    if (change(at) == kSet) programs.varying.push_back(at);
  }
  return shape;
}

// The value of a program's computed number: found by the lookups, fixed,
// or a bound index's.
inline double number_of(const OutputState& ctx, const ProgramStep& step, const double* found) {
  return computed_value(step.kind, step.number, step.place, ctx.expander.current.data(), found);
}

// A row by its program, from one combination to the next. Every
// combination that the condition lets through writes (each has a name), so
// the operators that one leaves for the next, those after its last item and
// the separator, are known: they are given to the writer where the queue
// would give them, and queued only where a combination goes the whole way
// and at the row's end.
struct ProgramRow {
  const BodyProgram* program;
  BodyRecord recorded;
  const char* body;
  char separator;
  std::string carry;  // those operators
  // At the statement level they go to the writer at once; in a body they
  // wait for the next item.
  bool waits;
  bool carried = false;  // `carry` stands, unqueued, at the end of the queue
  // The last name's prefix and tail in the row.
  std::string_view prefix;
  std::string_view tail;
  // Where the carry is one operator, a row of one of the usual shapes leaves
  // the writer as it found it at each combination: after one written by the
  // steps, the rest are written as a run of terms. A row of any steps makes
  // a template of one such combination instead, where it has a few more
  // (`template_tries` times at most, where one cannot be made).
  bool run_made = false;
  bool in_run = false;  // the writer stands as the run's terms leave it
  int template_tries = 0;
};

// A combination that the program cannot decide (a name without its entry,
// or a plan that gives up) goes the whole way, which says why.
[[gnu::noinline]] bool go_whole_way(OutputState& ctx, ProgramRow& row, bool& written) {
  std::vector<char>& queued = ctx.expander.queued;
  if (row.carried) queued.insert(queued.end(), row.carry.begin(), row.carry.end());
  row.carried = false;
  row.in_run = false;
  return replay_combination(ctx, row.recorded, row.body, row.separator, written);
}

// The bytes of a combination by the program's steps, after the operators
// waiting before it.
template <RowShape kShape, bool kTraced = false>
[[gnu::always_inline]] inline bool write_steps_of(OutputState& ctx, ProgramRow& row, int value,
                                                  const int* values, const double* found) {
  TermWriter& w = ctx.writer;
  if (!release_queued(ctx) || (row.carried && !give_operators(w, row.carry))) return false;
  if constexpr (kShape == RowShape::kOneName) {
    if (!write_name(w, row.prefix, &value, 1, row.tail)) return false;
  } else if (!run_steps<kTraced>(ctx, *row.program, values, found)) {
    return false;
  }
  row.carried = row.waits;
  return row.waits || give_operators(w, row.carry);
}

// The same for a row of any steps that may still make its template: the
// writer traced, where the combination starts with nothing waiting, and
// the template made of what it wrote.
[[gnu::noinline]] bool write_and_make_template(OutputState& ctx, ProgramRow& row, int value,
                                               const int* values, const double* found) {
  if (!ctx.expander.queued.empty() || (row.waits && !row.carried) ||
      !start_row_template(ctx.row_template, ctx.writer)) {
    return write_steps_of<RowShape::kSteps>(ctx, row, value, values, found);
  }
  const bool ok = write_steps_of<RowShape::kSteps, true>(ctx, row, value, values, found);
  --row.template_tries;
  const TemplateMade made =
      make_row_template(ctx.row_template, ctx.writer, ctx.programs, *row.program);
  row.run_made = made == TemplateMade::kMade && ok;
  if (made != TemplateMade::kNotNow) row.template_tries = 0;
  if (made == TemplateMade::kNever)
    ctx.programs.programs[static_cast<uint32_t>(row.recorded.program - 1)].no_template = true;
  return ok;
}

// A combination by the program's steps; after it the writer may stand as
// the row's run or template needs.
template <RowShape kShape>
[[gnu::always_inline]] inline bool write_by_steps(OutputState& ctx, ProgramRow& row, int value,
                                                  const int* values, const double* found,
                                                  bool& written) {
  TermWriter& w = ctx.writer;
  bool ok;
  if constexpr (kShape == RowShape::kSteps) {
    ok = row.template_tries > 0 ? write_and_make_template(ctx, row, value, values, found)
                                : write_steps_of<kShape>(ctx, row, value, values, found);
  } else {
    ok = write_steps_of<kShape>(ctx, row, value, values, found);
  }
  if (!ok) return false;
  written = true;
  if constexpr (kShape != RowShape::kSteps) {
    row.in_run =
        row.run_made && ctx.expander.queued.empty() && holds_only(w, row.waits ? 0 : row.carry[0]);
  } else {
    row.in_run = row.run_made && ctx.expander.queued.empty() && stands_at(w, ctx.row_template);
  }
  return true;
}

// The same, out of the row's loop, which then keeps a run at hand.
template <RowShape kShape>
[[gnu::noinline]] bool write_by_steps_apart(OutputState& ctx, ProgramRow& row, int value,
                                            const int* values, const double* found, bool& written) {
  return write_by_steps<kShape>(ctx, row, value, values, found, written);
}

// Where a run's number comes from: its grid's span, a plan in lanes, or
// its step (a constant without subscripts, a bound index); kNone where the
// row's terms cannot go as a run of their own loop.
enum class NumberFrom { kNone, kSpan, kLanes, kStep };

// Where a row's terms may go as a run in a loop of their own: where every
// lookup goes by its grid's span (the number, the condition, a variable
// that is checked) and a number by plan runs in the list of indexes the
// row steps; not under a guard by plan.
NumberFrom runs_by_spans(const OutputState& ctx, const BodyProgram& program, RowShape shape) {
  if (shape == RowShape::kSteps || (program.guard > 0 && program.condition == 0))
    return NumberFrom::kNone;
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep& first = programs.steps[program.first_step];
  const ProgramStep& name = programs.steps[program.first_step + program.step_count - 1];
  const RowLookup* rows = programs.row_lookups.data();
  NumberFrom from = NumberFrom::kStep;
  if (shape == RowShape::kNumberName && first.kind == ProgramStep::Kind::kConstant) {
    if (!rows[0].spanned) return NumberFrom::kNone;
    from = NumberFrom::kSpan;
  } else if (shape == RowShape::kNumberName && first.kind == ProgramStep::Kind::kValue) {
    if (ctx.plans.plans[first.place].stack != &ctx.expander.current) return NumberFrom::kNone;
    from = NumberFrom::kLanes;
  }
  const uint32_t number_lookups = from == NumberFrom::kStep ? 0 : 1;
  const bool checked = name.kind == ProgramStep::Kind::kCheckedVariable;
  if (program.guard > 0 && !rows[program.lookups].spanned) return NumberFrom::kNone;
  if (program.lookups != number_lookups + (checked ? 1 : 0)) return NumberFrom::kNone;
  if (checked && !rows[number_lookups].spanned) return NumberFrom::kNone;
  return from;
}

// The row's terms from the current combination on as a run, in a loop of
// its own that keeps the run at hand, its number from `kFrom`; true at the
// row's end, false at a combination that cannot go as a run, which is then
// still to be done. Every lookup goes by its span (see runs_by_spans):
// looking up again says nothing, and a plan that gives up says nothing
// either.
template <bool kGuarded, RowShape kShape, NumberFrom kFrom>
[[gnu::noinline]] bool run_terms(OutputState& ctx, const BodyProgram& program, const TermRun run,
                                 IndexVar& fastest) {
  // From a value of the fastest index that is not negative on, each value
  // is its own subscript (to_index_int moves a negative one), the plan in
  // lanes sees the values the names are written with, and one step is one
  // entry further along a span.
  if (fastest.value < 0) return false;
  const int start = fastest.value;
  // Nothing else makes a suffix while the loop runs.
  const SuffixTable::Text* texts = made_suffixes(ctx.suffixes, fastest.high);
  if (texts == nullptr) return false;  // which the loop then knows
  const BodyPrograms& programs = ctx.programs;
  const ProgramStep& first = programs.steps[program.first_step];
  const ProgramStep& name = programs.steps[program.first_step + program.step_count - 1];
  const RowLookup* rows = programs.row_lookups.data();
  const ProgramStep* condition = kGuarded ? &programs.steps[program.condition - 1] : nullptr;
  const uint32_t number_lookups = kFrom == NumberFrom::kStep ? 0 : 1;
  TermWriter& w = ctx.writer;
  SpanValues numbers{};
  SpanValues holds{};
  int64_t last = fastest.high;
  if constexpr (kFrom == NumberFrom::kSpan) {
    numbers = span_values(ctx.constants, first.grid, rows[0].span, start);
    last = std::min(last, numbers.last);
  }
  if constexpr (kGuarded) {
    holds = span_values(ctx.constants, condition->grid, rows[program.lookups].span, start);
    last = std::min(last, holds.last);
  }
  if (name.kind == ProgramStep::Kind::kCheckedVariable) {
    const SymbolGrid& grid = ctx.variables.grids[static_cast<size_t>(name.grid)];
    last = std::min(last, span_last_within(rows[number_lookups].span, start, grid.count));
  }
  // The numbers by plan of the combinations from `lanes_first` on, as far
  // as `lanes_end`.
  double lane_numbers[kPlanLanes];
  int64_t lanes_first = start;
  int64_t lanes_end = start;
  const Plan* plan = kFrom == NumberFrom::kLanes ? &ctx.plans.plans[first.place] : nullptr;
  const auto entry = static_cast<uint32_t>(ctx.expander.current.size() - 1);
  do {
    const int value = to_index_int(fastest.value);
    if (value > last) return false;
    if constexpr (kGuarded) {
      if (to_index_int(span_value(ctx.constants, holds, value - start)) == 0) continue;
    }
    if constexpr (kShape == RowShape::kOneName) {
      write_run_name(w, run, texts, value);
    } else {
      double number;
      if constexpr (kFrom == NumberFrom::kSpan) {
        number = span_value(ctx.constants, numbers, value - start);
      } else if constexpr (kFrom == NumberFrom::kLanes) {
        if (value >= lanes_end) {
          // A combination that the plan gives up on goes the whole way,
          // which says why.
          auto lanes = static_cast<size_t>(std::min<int64_t>(last - value + 1, kPlanLanes));
          lanes_first = value;
          lanes_end = value + static_cast<int64_t>(run_plan_lanes(ctx, ctx.plans, *plan, entry,
                                                                  value, lanes, lane_numbers));
          if (value >= lanes_end) return false;
        }
        number = lane_numbers[value - lanes_first];
      } else {
        assert(first.kind == ProgramStep::Kind::kFixed || first.kind == ProgramStep::Kind::kIndex);
        number = number_of(ctx, first, nullptr);
      }
      if (!write_run_term(w, run, texts, number, value)) return false;
    }
  } while (step_in_row(ctx, fastest));
  return true;
}

// The fastest wheel's row from the current combination on, by the body's
// program, `kGuarded` when it has a condition.
template <bool kGuarded, RowShape kShape>
bool run_program_row(OutputState& ctx, const BodyRecord recorded, const char* body, char separator,
                     bool& written) {
  ExpanderState& state = ctx.expander;
  BodyPrograms& programs = ctx.programs;
  const BodyProgram program = programs.programs[static_cast<uint32_t>(recorded.program - 1)];
  const ProgramStep* steps = programs.steps.data() + program.first_step;
  const ProgramStep& last = steps[program.step_count - 1];
  const RowName& name = programs.names[program.step_count - 1];
  ProgramRow row{
      &program,
      recorded,
      body,
      separator,
      std::string(programs.ops.data() + last.first_op + last.op_count, program.trailing_ops),
      state.depth > 0,
      false,
      std::string_view(programs.prefixes.data() + name.at, name.size),
      std::string_view(programs.prefixes.data() + name.tail_at, name.tail_size)};
  row.carry.push_back(separator);
  // A template or a run of terms pays where the row has a few combinations
  // after the one it is made from: a short row, such as a sum over three,
  // goes by its steps (a run takes some 700 instructions to make).
  // A program holds no group, so nothing moves the list of indexes.
  IndexVar& fastest = state.current.back();
  const bool few_left = steps_left_in_row(fastest) < 3;
  if constexpr (kShape == RowShape::kSteps) {
    if (!program.no_template && !few_left) row.template_tries = 2;
  }
  // Made aside, so that the loop keeps the run's few values at hand.
  const TermRun run = [&] {
    TermRun made;
    if (row.carry.size() != 1 || few_left) return made;
    if constexpr (kShape == RowShape::kOneName) {
      row.run_made = start_name_run(made, programs.run_texts, row.carry[0], row.prefix, row.tail);
    } else if constexpr (kShape == RowShape::kNumberName) {
      row.run_made = start_number_run(made, programs.run_texts, row.carry[0],
                                      last.op_count > 0 ? '*' : 0, row.prefix, row.tail);
    }
    return made;
  }();
  int* values = programs.values.data();
  const uint32_t* varying = programs.varying.data();
  const size_t varying_count = programs.varying.size();
  double* found = programs.found.data();
  TermWriter& w = ctx.writer;
  // The condition is looked up where it is one constant of a grid, else
  // its plan says. The plan is taken by its number at each combination:
  // one that goes the whole way may learn plans, which moves them.
  const ProgramStep* condition =
      kGuarded && program.condition > 0 ? &programs.steps[program.condition - 1] : nullptr;
  const NumberFrom from = runs_by_spans(ctx, program, kShape);
  // The rest of the row as a run in its loop: true at the row's end.
  auto run_rest = [&] {
    switch (from) {
      case NumberFrom::kSpan:
        return run_terms<kGuarded, kShape, NumberFrom::kSpan>(ctx, program, run, fastest);
      case NumberFrom::kLanes:
        return run_terms<kGuarded, kShape, NumberFrom::kLanes>(ctx, program, run, fastest);
      case NumberFrom::kStep:
        return run_terms<kGuarded, kShape, NumberFrom::kStep>(ctx, program, run, fastest);
      default: return false;
    }
  };
  for (bool more = true; more; more = step_in_row(ctx, fastest)) {
    if constexpr (kShape != RowShape::kSteps) {
      if (row.in_run && run_rest()) break;
    }
    const int value = to_index_int(fastest.value);
    for (size_t v = 0; v < varying_count; ++v) values[varying[v]] = value;
    bool planned = true;
    // Where the condition does not hold, the combination writes nothing
    // and leaves the operators as they stood.
    if constexpr (kGuarded) {
      double holds;
      if (condition != nullptr) {
        Found entry = find_in_row(ctx.constants, *condition, programs.row_lookups[program.lookups],
                                  values, value);
        planned = entry && entry.has_value;
        holds = entry.value;
      } else {
        planned = run_plan(ctx, ctx.plans, ctx.plans.plans[program.guard - 1], holds);
      }
      if (planned && to_index_int(holds) == 0) continue;
    }
    if (!planned || (program.lookups > 0 && !look_up_steps(ctx, program, values, value, found))) {
      if (!go_whole_way(ctx, row, written)) return false;
      continue;
    }
    if constexpr (kShape == RowShape::kOneName) {
      if (row.in_run) {
        write_run_name(w, run, nullptr, value);
        continue;
      }
    } else if constexpr (kShape == RowShape::kNumberName) {
      // A number that is not finite goes by the steps, whose writer reports
      // it.
      if (row.in_run && write_run_term(w, run, nullptr, number_of(ctx, steps[0], found), value))
        continue;
    }
    if constexpr (kShape == RowShape::kSteps) {
      if (row.in_run && write_by_template(w, ctx.row_template, found, state.current.data(), value))
        continue;
      if (!write_by_steps<kShape>(ctx, row, value, values, found, written)) return false;
    } else if (!write_by_steps_apart<kShape>(ctx, row, value, values, found, written)) {
      return false;
    }
  }
  if (row.carried) state.queued.insert(state.queued.end(), row.carry.begin(), row.carry.end());
  return true;
}

template <bool kGuarded>
bool run_shaped(OutputState& ctx, const BodyRecord recorded, const char* body, char separator,
                bool& written, RowShape shape) {
  switch (shape) {
    case RowShape::kOneName:
      return run_program_row<kGuarded, RowShape::kOneName>(ctx, recorded, body, separator, written);
    case RowShape::kNumberName:
      return run_program_row<kGuarded, RowShape::kNumberName>(ctx, recorded, body, separator,
                                                              written);
    default:
      return run_program_row<kGuarded, RowShape::kSteps>(ctx, recorded, body, separator, written);
  }
}

// The current combination and the rest of the row of a body without a
// program, by its record.
[[gnu::noinline]] bool replay_record_row(OutputState& ctx, const BodyRecord recorded,
                                         const char* body, char separator, bool& written) {
  // A group inside the body grows the list of indexes, which may move it:
  // the fastest wheel is found again at each step.
  for (bool more = true; more; more = step_in_row(ctx, ctx.expander.current.back())) {
    if (!replay_combination(ctx, recorded, body, separator, written)) return false;
  }
  return true;
}

// The current combination and the rest of the fastest wheel's row, by the
// body's record, `record` + 1: one loop, with the record at hand, and no
// turn through the slower wheels; by the body's program where it has one.
[[gnu::noinline]] bool replay_row(OutputState& ctx, int32_t record, const char* body,
                                  char separator, bool& written) {
  ExpanderState& state = ctx.expander;
  const auto number = static_cast<uint32_t>(record - 1);
  // A body whose `If` has not learnt enough yet is compiled at a later row.
  if (state.bodies[number].program == 0) {
    state.bodies[number].program =
        ctx.observer == nullptr
            ? compile_body(ctx.programs, ctx, state, ctx.name_cache, number, !ctx.quiet)
            : -1;
  }
  // Records are only added: this one stays as it is.
  const BodyRecord recorded = state.bodies[number];
  if (recorded.program > 0) {
    const BodyProgram& program = ctx.programs.programs[static_cast<uint32_t>(recorded.program - 1)];
    RowShape shape = start_program_row(ctx, program);
    return program.guard > 0 ? run_shaped<true>(ctx, recorded, body, separator, written, shape)
                             : run_shaped<false>(ctx, recorded, body, separator, written, shape);
  }
  return replay_record_row(ctx, recorded, body, separator, written);
}

// True for the keywords of the constructs whose bodies are read once per
// step of their own group.
bool has_steps_of_its_own(std::string_view word) {
  size_t position;
  int code = lookup_keyword(word, kExpressionKeywords, position);
  return code == keyword_code(BodyItem::Kind::kSum) ||
         code == keyword_code(BodyItem::Kind::kForAll);
}

// True when none of the top n entries has a range that is evaluated again
// at each start.
bool fixed_ranges(const IndexStack& list, size_t n) {
  for (size_t p = 0; p < n; ++p) {
    if (!list[list.size() - 1 - p].fixed) return false;
  }
  return true;
}

// The combinations of a group of `n` indexes just pushed on the expander's
// list, none started: the body once for each, each that wrote something
// followed by the separator. The text is cut at the construct's closing
// bracket, `close`.
bool enumerate(OutputState& ctx, char* body, const char* close, int64_t body_cost, size_t n,
               char separator, bool& written) {
  IndexStack& current = ctx.expander.current;
  if (!start_indexes(ctx, ctx.constants, current, n)) return false;
  // Under a budget of text, every reading of the body costs steps too,
  // taken with the step after it.
  current.back().step_cost += body_cost;
  // Fixed ranges that are not empty stay so in every combination; and
  // once the body is recorded, its record serves the combinations after.
  bool nonempty = !ctx.plain && fixed_ranges(current, n) && ranges_nonempty(current, n);
  // Else the ranges change only where the odometer restarts a wheel.
  bool open = nonempty || ranges_nonempty(current, n);
  // A body recorded at an earlier start of the group goes by its record
  // from the first combination on.
  int32_t record = std::max(ctx.expander.body_places.get(ctx.line_buffer, body), 0);
  Step step;
  do {
    if (!open) {
      // An empty range: no combination until a wheel restarts.
    } else if (record > 0 && steps_left_in_row(current.back()) > 0) {
      // Once the body has its record, the row goes by it from here on.
      if (!replay_row(ctx, record, body, separator, written)) return false;
    } else {
      // A row of one combination goes by the record without the making of
      // a row, which would cost it more.
      bool body_written = false;
      if (!expand_body(ctx, body, close, body_written, record) ||
          !end_combination(ctx, body_written, separator, written)) {
        return false;
      }
      // The second expansion settles whether the body has a record.
      record = std::max(ctx.expander.body_places.get(ctx.line_buffer, body), 0);
    }
    step = next_indexes(ctx, ctx.constants, current, n);
    if (step == Step::kCombination && !nonempty && (ctx.plain || restarted(current)))
      open = ranges_nonempty(current, n);
  } while (step == Step::kCombination);
  if (step == Step::kFailed) return false;
  pop_indexes(current, n);
  return true;
}

// Sum([list]; body) and ForAll([list]; body), read from the text. `head`,
// when not null, receives the number + 1 of the head kept of it, for a
// record to replay it by.
bool expand_enumeration(OutputState& ctx, char*& cursor, const char* start, char separator,
                        bool& written, uint32_t* head = nullptr) {
  Observer* observer = ctx.observer;
  if (observer != nullptr)
    note_construct(ctx, *observer, cursor, separator == '+' ? "Sum" : "ForAll");
  char* keyword_end = cursor;
  char* close = open_construct(ctx, cursor, start);
  if (close == nullptr) return false;
  {
    TemporaryCut cut(close);
    ++cursor;
    skip_blanks(cursor);
    if (*cursor != '[') {
      report(ctx, "%s: expected '['\n", start);
      return false;
    }
    char* list_close = match_bracket(ctx, cursor);
    if (list_close == nullptr) return false;
    IndexStack& current = ctx.expander.current;
    size_t n;
    {
      TemporaryCut list_cut(list_close);
      ++cursor;
      if (!parse_sum_indexes(ctx, cursor, whole_list(ctx.indexes), current, n)) return false;
    }
    cursor = list_close + 1;
    skip_blanks(cursor);
    if (*cursor != ';') {
      report(ctx, "%s: expected ';'\n", start);
      return false;
    }
    char* body = cursor + 1;
    int64_t body_cost =
        ctx.text_per_step > 0 ? text_steps(ctx, body, close, has_steps_of_its_own) : 0;
    if (head != nullptr) {
      ExpanderState& state = ctx.expander;
      state.heads.push_back(EnumerationHead{close, body,
                                            static_cast<uint32_t>(state.head_entries.size()),
                                            static_cast<uint32_t>(n), body_cost});
      state.head_entries.insert(state.head_entries.end(), current.end() - static_cast<ptrdiff_t>(n),
                                current.end());
      *head = static_cast<uint32_t>(state.heads.size());
    }
    if (!enumerate(ctx, body, close, body_cost, n, separator, written)) return false;
  }
  cursor = close + 1;
  if (observer != nullptr) observer->construct_end(keyword_end);
  return true;
}

// A `Sum` or `ForAll` of a record by its head: its text is not read again.
// No observer hears it: the checker reads every rule from the text.
bool replay_enumeration(OutputState& ctx, const BodyItem& item, bool& written) {
  assert(ctx.observer == nullptr);
  ExpanderState& state = ctx.expander;
  const EnumerationHead head = state.heads[item.head - 1];
  // One at a time: an insert of the range costs more for a group of one.
  for (uint32_t e = 0; e < head.count; ++e)
    state.current.push_back(state.head_entries[head.first_entry + e]);
  TemporaryCut cut(head.close);
  return enumerate(ctx, head.body, head.close, head.body_cost, head.count, separator_of(item.kind),
                   written);
}

// The construct at the cursor (just after its keyword, or at the '(' of a
// parenthesised value); the cursor ends past it. The expected-bracket
// messages show the text from `start`. `head`, when not null, receives the
// number + 1 of a group's head, as expand_enumeration says, or stays as it
// is.
bool expand_construct(OutputState& ctx, BodyItem::Kind kind, char*& cursor, const char* start,
                      bool& written, uint32_t* head) {
  switch (kind) {
    case BodyItem::Kind::kParenthesised: return expand_parenthesised(ctx, cursor, written);
    case BodyItem::Kind::kIf: return expand_if(ctx, cursor, start, written);
    case BodyItem::Kind::kSum:
    case BodyItem::Kind::kForAll:
      return expand_enumeration(ctx, cursor, start, separator_of(kind), written, head);
    case BodyItem::Kind::kInt:
      written = true;
      if (ctx.observer != nullptr) ctx.observer->int_written(cursor);
      return release_queued(ctx) && write_text(ctx.writer, "int") && put_operator(ctx.writer, ' ');
    default: assert(false); return false;
  }
}

// A word: a keyword of the expression language, or the start of a name.
bool expand_word(OutputState& ctx, char*& cursor, const char* start, bool& written,
                 Recording* recording) {
  if (is_known_name(ctx, ctx.name_cache, cursor))
    return expand_name(ctx, cursor, written, recording);
  char* end = cursor;
  while (!kWordDelimiters.contains(*end)) ++end;
  size_t position;
  int code = lookup_keyword(std::string_view(cursor, static_cast<size_t>(end - cursor)),
                            kExpressionKeywords, position);
  if (code == 0) return expand_name(ctx, cursor, written, recording);
  auto kind = static_cast<BodyItem::Kind>(code);
  cursor = end;
  if (recording == nullptr) return expand_construct(ctx, kind, cursor, start, written);
  // A group's list is read here, while its body is recorded, and not again.
  const size_t at = recording->items.size();
  recording->items.push_back(BodyItem{kind, 0, 0, end});
  uint32_t head = 0;
  if (!expand_construct(ctx, kind, cursor, start, written, &head)) return false;
  recording->items[at].head = head;
  return true;
}

bool expand_items(OutputState& ctx, char*& cursor, bool& written, Recording* recording) {
  const char* start = cursor;  // the expected-bracket messages show the text from here
  for (;;) {
    skip_blanks(cursor);
    char c = *cursor;
    if (c == '\0' || c == '#') return true;
    if (c == '(') {
      if (recording != nullptr)
        recording->items.push_back(BodyItem{BodyItem::Kind::kParenthesised, 0, 0, cursor});
      if (!expand_parenthesised(ctx, cursor, written)) return false;
    } else if (kOperatorChars.contains(c) || c == ',') {
      if (ctx.observer != nullptr) ctx.observer->operator_read(cursor);
      char op = take_operator(cursor);
      if (recording != nullptr)
        recording->items.push_back(BodyItem{BodyItem::Kind::kOperator, op, 0, nullptr});
      if (!queue_operator(ctx, op)) return false;
    } else if (c == ')' || c == ']' || c == '{' || c == '}' || c == '^') {
      report(ctx, "unexpected '%c' near %s\n", c, cursor);
      return false;
    } else if (!expand_word(ctx, cursor, start, written, recording)) {
      return false;
    }
  }
}

}  // namespace

bool expand_statement(OutputState& ctx, char*& cursor, bool& written) {
  return expand_items(ctx, cursor, written, nullptr);
}

}  // namespace tarnflux
