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
#include "output/program_row.h"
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
bool replay_construct(OutputState& ctx, size_t at, const char* start, bool& written) {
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
  if (!expand_construct(ctx, item.kind, place, start, written)) return false;
  if (item.plan == 0) {
    if (item.kind == BodyItem::Kind::kParenthesised)
      ctx.expander.body_items[at].plan = lasting_plan(ctx, item.place + 1);
    if (item.kind == BodyItem::Kind::kIf) learn_if(ctx, at);
  }
  return true;
}

// The items of a recorded body, in the order the text gave them.
[[gnu::always_inline]] inline bool replay_items(OutputState& ctx, const BodyRecord recorded,
                                                bool& written) {
  const BodyItem* items = ctx.expander.body_items.data() + recorded.first_item;
  for (uint32_t i = 0; i < recorded.item_count; ++i) {
    const BodyItem& item = items[i];
    if (item.kind == BodyItem::Kind::kOperator) {
      if (!queue_operator(ctx, item.op)) return false;
      continue;
    }
    if (item.kind != BodyItem::Kind::kName) {
      if (!replay_construct(ctx, recorded.first_item + i, recorded.text, written)) return false;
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

bool replay_body(OutputState& ctx, uint32_t record, bool& written) {
  return replay_items(ctx, ctx.expander.bodies[record], written);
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
  if (known > 0) return replay_body(ctx, static_cast<uint32_t>(known - 1), written);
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
                                      static_cast<uint32_t>(recording.items.size()), start});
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
  bool ok = record > 0 ? replay_body(ctx, static_cast<uint32_t>(record - 1), body_written)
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
                                                      char separator, bool& written) {
  bool body_written = false;
  size_t base = open_body(ctx.expander);
  bool ok = replay_items(ctx, recorded, body_written);
  return close_body(ctx, base, ok, body_written) &&
         end_combination(ctx, body_written, separator, written);
}

// The current combination and the rest of the row of a body without a
// program, by its record.
[[gnu::noinline]] bool replay_record_row(OutputState& ctx, const BodyRecord recorded,
                                         char separator, bool& written) {
  // A group inside the body grows the list of indexes, which may move it:
  // the fastest wheel is found again at each step.
  for (bool more = true; more; more = step_in_row(ctx, ctx.expander.current.back())) {
    if (!replay_combination(ctx, recorded, separator, written)) return false;
  }
  return true;
}

// The current combination and the rest of the fastest wheel's row, by the
// body's record, `record` + 1: one loop, with the record at hand, and no
// turn through the slower wheels; by the body's program where it has one
// and the row is long enough.
[[gnu::noinline]] bool replay_row(OutputState& ctx, int32_t record, char separator, bool& written) {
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
  if (recorded.program > 0 && steps_left_in_row(state.current.back()) + 1 >= kShortestProgramRow) {
    ProgramRow row;
    RowEnd end = begin_program_row(ctx, static_cast<uint32_t>(recorded.program - 1), separator, row,
                                   written);
    while (end == RowEnd::kUndecided) {
      // The combination that the program could not decide goes by the
      // record, which says why; the row goes on after it.
      if (!replay_combination(ctx, recorded, separator, written)) return false;
      if (!step_in_row(ctx, state.current.back())) return true;
      end = run_program_row(ctx, row, written);
    }
    return end == RowEnd::kEnd;
  }
  return replay_record_row(ctx, recorded, separator, written);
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
    } else if (record > 0) {
      // Once the body has its record, the row goes by it from here on.
      if (!replay_row(ctx, record, separator, written)) return false;
    } else {
      bool body_written = false;
      if (!expand_body(ctx, body, close, body_written) ||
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
