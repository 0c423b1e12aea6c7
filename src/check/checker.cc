/*
 * Receives events from the running translation and turns suspicious ones into findings, each with
 * a code, a place and a message. For every statement, statement_read closes the one before and
 * resets the per-statement state, statement_begin sets the section, and the item, operator, number
 * and construct events then build up row_, constructs_ and the last name written. Several checks
 * compare an event with the one before it, so the handlers depend on events arriving in the order
 * of the output. Findings pass through add, which applies the ignore codes and merges repeats from
 * the same place. The last statement has no successor to close it, which is what finish is for.
 */
#include "check/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/char_set.h"
#include "base/numbers.h"
#include "expr/scan.h"
#include "input/statement_scanner.h"
#include "output/term_writer.h"
#include "tables/model_tables.h"

namespace tarnflux {

namespace {

// printf into a string, for the messages.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Messages are cut at 511 characters, as vsnprintf returns the full length wanted even when the
// buffer is too small. The clamp also turns a negative error result into an empty string.
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char buffer[512];
  int n = vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, int{sizeof buffer} - 1)));
}

// A value as a person writes it: 1.5, 24, 1.25e-06.
std::string shown(double v) { return format("%.10g", v); }

// The text of a relation held by the term writer, as the lp model has it.
std::string relation_text(char op) {
  // The returned length sets the string's size, so the text needs no terminator.
  char text[kOperatorRoom];
  return std::string(text, put_operator_text(text, op));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The plain blanks, but not the terminator.
bool is_blank(char c) { return c != '\0' && kPlainBlanks.contains(c); }

// The codes a comment "# check: ignore CODE[,CODE...]" in `text` names.
std::vector<Code> ignored_codes(const char* text) {
  // The mark is searched from the first '#' on, so the same words in the statement itself have no
  // effect. Names that find_code does not know are skipped without a message, and the codes after
  // them still count.
  std::vector<Code> codes;
  const char* comment = strchr(text, '#');
  if (comment == nullptr) return codes;
  constexpr std::string_view kMark = "check: ignore";
  const char* mark = strstr(comment, kMark.data());
  if (mark == nullptr) return codes;
  const char* p = mark + kMark.size();
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    const char* begin = p;
    while (*p != '\0' && *p != ',' && !is_blank(*p)) ++p;
    // An empty word means the end of the text, or a blank other than space and tab; both end the
    // list.
    if (p == begin) break;
    if (std::optional<Code> code =
            find_code(std::string_view(begin, static_cast<size_t>(p - begin))))
      codes.push_back(*code);
  }
  return codes;
}

// The stem of a flat name and the number of "_N" suffixes it ends in.
std::string_view flat_stem(std::string_view flat, size_t& subscripts) {
  // Suffixes are peeled from the right: "x_1_-2" loses "_-2", then "_1", and gives "x" with 2
  // subscripts. "x1" has no underscore before its digit and stays whole with 0.
  subscripts = 0;
  for (;;) {
    size_t end = flat.size();
    size_t p = end;
    while (p > 0 && is_digit(flat[p - 1])) --p;
    if (p == end) return flat;
    if (p > 0 && flat[p - 1] == '-') --p;
    // With p below 2 nothing would remain before the underscore, so "_1" is returned as it is and
    // a stem is never emptied by the peeling.
    if (p < 2 || flat[p - 1] != '_') return flat;
    flat = flat.substr(0, p - 1);
    ++subscripts;
  }
}

// True when `a` becomes `b` by one insertion, deletion, change or swap of
// neighbours; a change counts only in names of four characters or more and
// not in the first one, and a letter more in a name of one letter only when
// it doubles it, as names differ in one letter by nature (x and y, w and
// wq, u1 and c1).
bool one_edit_apart(std::string_view a, std::string_view b) {
  if (a == b) return false;
  // Putting the shorter name in a makes the test symmetric, and leaves a single case for names of
  // unequal length.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  // i is the first position where the names differ. If a is the start of b, i equals a.size(), and
  // the substr calls below still stay in range.
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() < b.size()) {
    // A letter more: in names of two letters only a doubled one (xx for x).
    bool doubled = (i > 0 && b[i] == b[i - 1]) || (i + 1 < b.size() && b[i] == b[i + 1]);
    return (a.size() >= 2 || doubled) && a.substr(i) == b.substr(i + 1);
  }
  // The rest after the differing character must match. "cost" and "cast" differ at 1 and count;
  // "cost" and "post" differ at 0, and "cat" and "cot" are too short, so neither pair does.
  if (a.substr(i + 1) == b.substr(i + 1)) return a.size() >= 4 && i > 0;
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);
}

// Words that other modelling languages or lp formats open a section with.
constexpr std::string_view kLookAlikes[] = {
    "vars:",        "variables:",  "variable:", "param",    "param:",     "params:",   "parameter:",
    "parameters:",  "set",         "set:",      "sets:",    "maximize:",  "maximise:", "minimize:",
    "minimise:",    "maximize",    "minimise",  "minimize", "maximise",   "max",       "min",
    "subject",      "st",          "st.",       "st:",      "s.t:",       "s.t",       "such",
    "constraints:", "constraint:", "indices:",  "indexes:", "int:",       "integer:",  "bin:",
    "binary:",      "free:",       "sec:",      "sin:",     "objective:", "obj:"};

// Section words of lp formats that tarnflux does not know.
constexpr std::string_view kSectionWords[] = {"bin",    "free",    "sec",    "sin", "integer",
                                              "binary", "general", "Int",    "INT", "Integer",
                                              "Bin",    "Free",    "BINARY", "SEC", "SIN"};

}  // namespace

// The model has to be the live tables of the running translation: place_of compares addresses with
// their line_buffer, and gather_stems reads the declared names from them later.
Checker::Checker(const ModelTables& model, std::string model_file, bool summarise)
    : model_(model), model_file_(std::move(model_file)), summarise_(summarise) {}

// Turns a pointer into the current line buffer into line and column. A pointer that is null or
// outside the buffer falls back to the model's current line with column 0, which stands for an
// unknown column.
Checker::Place Checker::place_of(const char* at) const {
  Place place{model_file_, model_.model_line != nullptr ? *model_.model_line : 0, 0};
  const std::string& buffer = model_.line_buffer;
  if (at == nullptr || at < buffer.data() || at > buffer.data() + buffer.size() || lines_.empty())
    return place;
  auto offset = static_cast<size_t>(at - buffer.data());
  auto line =
      std::upper_bound(lines_.begin(), lines_.end(), offset,
                       [](size_t o, const std::pair<size_t, long>& l) { return o < l.first; });
  if (line == lines_.begin()) return place;
  --line;
  place.line = line->second;
  place.column = static_cast<long>(offset - line->first) + 1;
  return place;
}

// The same code at the same place is kept once: a repeat, as from each pass of a loop body, raises
// the count, and the first message stands. Notes are not subject to the ignore comment.
void Checker::add(Code code, Place place, const std::string& message, bool note) {
  if (!note && std::find(ignored_.begin(), ignored_.end(), code) != ignored_.end()) return;
  auto key = std::make_tuple(code, place.file, place.line, place.column);
  if (auto known = found_.find(key); known != found_.end()) {
    ++findings_[known->second].count;
    return;
  }
  // The map stores an index and not a pointer, so it stays valid while findings_ grows. The size
  // is taken before the push, which makes it the index of the new finding.
  found_.emplace(std::move(key), findings_.size());
  findings_.push_back(
      Finding{code, std::move(place.file), place.line, place.column, message, 1, note});
}

// Offset 0 means that the buffer is being filled anew, so the lines of its former content are
// dropped. Offsets have to arrive in rising order, as place_of searches them by bisection.
void Checker::line_begins(size_t offset, long line) {
  if (offset == 0) lines_.clear();
  lines_.emplace_back(offset, line);
}

void Checker::statement_read(const char* text, bool has_keyword, int) {
  // This has to come before ignored_ is replaced: closing the previous row can report a finding,
  // and that belongs under the ignore comment of its own statement.
  end_statement();
  ignored_ = ignored_codes(text);
  if (const char* assign = strstr(text, ":="); assign != nullptr) {
    const char* comment = strchr(text, '#');
    if (comment == nullptr || assign < comment)
      add_at(Code::kKeywordLookAlike, assign, "':=' is no operator of the language; write '='");
  }
  // Without a keyword the statement continues the section before it, which is legal but often not
  // meant. The first word is therefore compared with the real keywords and with words of related
  // languages.
  if (!has_keyword) {
    const char* end = text;
    while (*end != '\0' && !is_blank(*end) && *end != ';' && *end != '#') ++end;
    std::string word(text, end);
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool glued = false;
    bool cased = false;
    for (const Keyword& k : kSectionKeywords) {
      // Glued means that a keyword starts the word and more follows, as in "max:3x". It is tested
      // ahead of the look-alikes because its message is the more exact one.
      if (word.size() > k.text.size() && word.compare(0, k.text.size(), k.text) == 0) glued = true;
      if (lower == k.text) cased = true;
    }
    if (glued) {
      add_at(Code::kKeywordGlued, text,
             format("'%s' is no keyword, as a keyword needs a blank after it; the statement "
                    "belongs to the section before it",
                    word.c_str()));
    } else if (cased || std::find(std::begin(kLookAlikes), std::end(kLookAlikes), word) !=
                            std::end(kLookAlikes)) {
      add_at(Code::kKeywordLookAlike, text,
             format("'%s' is no keyword, and the statement belongs to the section before it; "
                    "the keywords are const: index: var: max: min: s.t. input:",
                    word.c_str()));
    }
  }
  // The places kept here point into the text of the previous statement, so none of them may
  // survive into the next.
  readings_.clear();
  constructs_.clear();
  brace_first_ = nullptr;
  brace_repeats_.clear();
  last_was_name_ = false;
  last_place_ = nullptr;
  last_operator_ = nullptr;
}

void Checker::statement_begin(int section) {
  last_was_name_ = false;
  constructs_.clear();
  section_ = section;
  // The running number lets int_written mark a statement, and lets later events tell whether they
  // belong to that statement or to a later one.
  ++statement_;
  relation_seen_ = false;
  row_ = Row{};
  if (section == kMaximise || section == kMinimise) {
    // Testing for exactly 2 reports the second objective, and a third or fourth adds no further
    // finding.
    if (++objectives_ == 2) {
      add_at(Code::kObjectiveSplit, model_.line_buffer.data(),
             "a second objective statement: each statement of max: or min: is an objective of "
             "its own, and lp_solve refuses a model with two; join the lines of one objective "
             "with '\\'");
    }
  }
}

void Checker::end_statement() {
  // end_row looks at section_, so it has to run before the section is cleared.
  end_row();
  section_ = 0;
}

// A ForAll repeats its body, and no event marks the start of a pass. The place of the first event
// in the body is remembered, and meeting it again means that a new pass begins and the row before
// it is complete. Events inside a nested Sum are left alone, as the innermost construct is then
// not the ForAll.
void Checker::body_event(const char* at) {
  if (constructs_.empty() || constructs_.back().keyword != "ForAll") return;
  Construct& all = constructs_.back();
  if (all.first_event == nullptr) {
    all.first_event = at;
  } else if (at == all.first_event) {
    end_row();
  }
}

// Judges the row gathered so far and starts an empty one. It is called at each new pass of a
// ForAll, at the end of a ForAll and at the end of a statement, so a row with nothing in it has to
// pass silently, as it does without a relation.
void Checker::end_row() {
  if (section_ == kConstraints && row_.relation && row_.names == 1 && !row_.label &&
      row_.negative) {
    add(Code::kRowIsBound, row_.first,
        "a row of one variable without a label, with a negative right side: lp_solve takes it "
        "as the variable's bound, which lets the variable go below 0; give the row a label "
        "(name: x >= 0-5) if it is meant as a constraint");
  }
  row_ = Row{};
}

void Checker::finish() { end_statement(); }

// Integer names that no row or objective uses are columns too. With x and y in columns_ and y and
// z among the integer names, the count is 2 plus 1 for z, so 3.
Summary Checker::summary() const {
  Summary s;
  s.rows = rows_;
  s.columns = static_cast<long>(columns_.size());
  for (const std::string& name : integer_columns_) {
    if (columns_.count(name) == 0) ++s.columns;
  }
  s.integer_columns = static_cast<long>(integer_columns_.size());
  s.terms = terms_;
  s.constants = static_cast<long>(model_.constants.count);
  s.sources = sources_;
  return s;
}

void Checker::statement_passed(const char* at, int section) {
  const char* what =
      section == kConstants || section == kVariables || section == kIndexes
          ? "a declaration after the objective is passed over, and the names it "
            "declares are variables of the rows; declare everything before max: "
            "or min:"
      : section == kConstraints ? "a constraint before the objective is passed over; write the "
                                  "constraints after max: or min:"
      : section == kDataSource  ? "input: after the objective is passed over; name the data source "
                                  "before max: or min:"
                                : "a statement before any keyword is passed over";
  while (is_blank(*at)) ++at;
  add_at(Code::kPassedOver, at, what);
}

// Expressions can be nested, for instance in a subscript, so the readings form a stack. The start
// of the expression serves as the key by which expression_end finds its own entry.
void Checker::expression_begin(const char* at) { readings_.push_back(Reading{at}); }

// Builds the value that plain left-to-right reading gives, beside the one the translation
// computes. For 8/4/2 the term goes 8, 2, 1. A division by zero makes the comparison meaningless,
// so it is recorded and expression_end then stays silent.
void Checker::expression_operand(double value) {
  if (readings_.empty()) return;
  Reading& r = readings_.back();
  if (r.mul_op == 0) {
    r.term = value;
  } else if (r.mul_op == '*') {
    r.term *= value;
  } else if (value == 0) {
    r.divides_by_zero = true;
  } else {
    r.term /= value;
  }
}

void Checker::expression_operator(char op) {
  if (readings_.empty()) return;
  Reading& r = readings_.back();
  if (op == '*' || op == '/') {
    r.mul_op = op;
    ++r.products;
    return;
  }
  // A plus or minus closes the running term under the sign that stood before it; the new sign
  // waits for the next term. Clearing mul_op makes the next operand start that term afresh.
  r.total = r.add_op == '+' ? r.total + r.term : r.total - r.term;
  r.add_op = op;
  r.mul_op = 0;
}

void Checker::expression_end(const char* at, double result) {
  // An expression that a failure left open has no end of its own.
  while (!readings_.empty() && readings_.back().at != at) readings_.pop_back();
  if (readings_.empty()) return;
  Reading r = readings_.back();
  readings_.pop_back();
  // With fewer than two of '*' and '/' there is nothing to group differently.
  if (r.products < 2 || r.divides_by_zero) return;
  double usual = r.add_op == '+' ? r.total + r.term : r.total - r.term;
  // The difference is measured against the larger value, but at least against 1, so that rounding
  // noise is not reported. For 8/4/2 the usual value is 1, while grouping as 8/(4/2) gives 4,
  // which is far beyond the tolerance.
  double scale = std::max({1.0, std::fabs(usual), std::fabs(result)});
  if (std::fabs(usual - result) <= 1e-9 * scale) return;
  while (is_blank(*at)) ++at;
  add_at(Code::kDivisionChain, at,
         format("this run of '*' and '/' is grouped from its second number on: its value is %s, "
                "not %s as read from left to right; put the first part in parentheses, as in "
                "(a/b)/c",
                shown(result).c_str(), shown(usual).c_str()));
}

// The run from at to run_end is what was taken as the number, and the character after it tells
// which message fits. For "1.5e3" the run is "1.5" and the exponent text "e3"; anything but an 'e'
// is treated as a second point.
void Checker::number_cut(const char* at, const char* run_end) {
  std::string run(at, run_end);
  double value = 0;
  parse_number_run(run, value);
  if (*run_end == 'e' || *run_end == 'E') {
    const char* p = run_end + 1;
    if (*p == '+' || *p == '-') ++p;
    while (is_digit(*p)) ++p;
    std::string exponent(run_end, p);
    add_at(Code::kNumberCut, at,
           format("'%s%s' is read as %s followed by the text '%s': numbers of the model have no "
                  "exponent; write the digits out",
                  run.c_str(), exponent.c_str(), shown(value).c_str(), exponent.c_str()));
    return;
  }
  add_at(Code::kNumberCut, at,
         format("'%s' is read as %s, up to its second point; write one point", run.c_str(),
                shown(value).c_str()));
}

void Checker::made_integer(const char* at, double value, int result, IntegerUse use) {
  if (use == IntegerUse::kCondition) {
    // A condition that counts as true is not reported, nor is a value that is zero within 1e-9.
    // What remains is a nonzero value taken as false, such as 0.4 rounded to 0.
    if (result != 0 || std::fabs(value) <= 1e-9) return;
    add_at(Code::kRoundedCondition, at,
           format("the condition is %s, which counts as false (a condition is rounded, and "
                  "negative values are false); write a condition that is 0 or 1, such as "
                  "(i-j)*(i-j) for i differing from j",
                  shown(value).c_str()));
    return;
  }
  if (std::fabs(value - result) <= 1e-9) return;
  if (use == IntegerUse::kRangeBound) {
    // Both patterns take a string and then an integer, in that order, because they share one
    // argument list.
    add_at(Code::kRoundedIndex, at,
           format(value < 0 ? "the range bound %s becomes %d (bounds are rounded, negative ones "
                              "up); make it a whole number from 0 up"
                            : "the range bound %s is rounded to %d; make it a whole number",
                  shown(value).c_str(), result));
    return;
  }
  if (value < 0) {
    add_at(Code::kRoundedIndex, at,
           format("the subscript %s becomes %d (subscripts are rounded, negative ones up); "
                  "make it a whole number from 0 up",
                  shown(value).c_str(), result));
    return;
  }
  add_at(Code::kRoundedIndex, at,
         format("the subscript %s is rounded to %d, so that other values can name the same "
                "entry; make it a whole number",
                shown(value).c_str(), result));
}

// An empty name found at a '-' is a minus sign where an operand was expected. The word after it is
// copied into the advice, so "-x" yields "write 0-x". It is added as a note, so it does not count
// as a finding for the exit status.
void Checker::name_without_value(const char* at, std::string_view name) {
  if (!name.empty() || at == nullptr || *at != '-') return;
  const char* p = at + 1;
  while (!kWordDelimiters.contains(*p)) ++p;
  std::string operand(at + 1, p);
  add(Code::kNoUnaryMinus, place_of(at), format("no unary minus: write 0-%s", operand.c_str()),
      true);
}

void Checker::construct_begin(const char* at, std::string_view keyword, char sign,
                              const double* factor) {
  // Called before the new construct is pushed, so that a Sum standing first in a ForAll body
  // counts as an event of that ForAll.
  body_event(at);
  if (keyword == "ForAll") {
    constructs_.push_back(Construct{at, keyword, 0, false, 0, false, names_written_});
    return;
  }
  // Inside a construct that is already watched no second one is, as watched_terms_ and
  // watched_shown_ hold the text of one at a time.
  bool inside_watched = std::any_of(constructs_.begin(), constructs_.end(),
                                    [](const Construct& c) { return c.watched; });
  bool watched = (sign != 0 || factor != nullptr) && !inside_watched;
  constructs_.push_back(Construct{at, keyword, sign, factor != nullptr,
                                  factor != nullptr ? *factor : 0, watched, names_written_});
  if (watched) {
    // The terms as the lp model gets them, for the message: what stands
    // before the sign, then the first names the construct writes.
    watched_terms_.clear();
    if (sign != 0 && last_was_name_) watched_terms_ = last_text_ + " ";
    if (factor != nullptr) {
      // A factor replaces the text gathered from before the sign, while a bare sign is appended to
      // it.
      watched_terms_ = shown(*factor) + (sign == '/' ? "/" : " ");
    } else if (sign != 0) {
      watched_terms_ += std::string(1, sign) + " ";
    }
    watched_shown_ = 0;
  }
}

// Constructs above the matching one were left open by a failure and are dropped. If none matches,
// the stack ends up empty and nothing is reported.
void Checker::construct_end(const char* at) {
  while (!constructs_.empty() && constructs_.back().at != at) constructs_.pop_back();
  if (constructs_.empty()) return;
  Construct c = constructs_.back();
  constructs_.pop_back();
  if (c.keyword == "ForAll") {
    // The last pass of the body has no next pass to close its row.
    end_row();
    return;
  }
  long names = names_written_ - c.names_before;
  // A sign or factor in front of a single term reaches all there is, so at least two names must
  // have been written since the construct began.
  if (!c.watched || names < 2) return;
  const char* keyword_at = c.at - c.keyword.size();
  std::string keyword(c.keyword);
  // The list is marked as cut when more names were written than shown. "-Sum" over y_1 to y_4
  // gives "- y_1 + y_2 + y_3 + ...".
  std::string terms = watched_terms_ + (names > watched_shown_ ? " + ..." : "");
  if (c.sign == '-') {
    add_at(Code::kSignBeforeSum, keyword_at,
           format("the '-' before %s reaches its first term only (%s); move the sign inside the "
                  "body, as in Sum([i]; -y[i])",
                  keyword.c_str(), terms.c_str()));
  } else {
    std::string what = c.factor && c.sign != '/' ? "the factor " + shown(c.factor_value)
                       : c.factor ? format("the '%s/'", shown(c.factor_value).c_str())
                                  : format("the '%c'", c.sign);
    std::string inside = c.factor && c.sign != '/' ? shown(c.factor_value) + " y[i]" : "2 y[i]";
    add_at(Code::kSignBeforeSum, keyword_at,
           format("%s before %s %s its first term only (%s); move it inside the body, as in "
                  "Sum([i]; %s)",
                  what.c_str(), keyword.c_str(), c.sign == '/' ? "divides" : "multiplies",
                  terms.c_str(), inside.c_str()));
  }
}

// Handles each name or value as it goes to the lp model. The checks use last_was_name_ and
// last_text_ of the previous item, so both are updated at the very end. body_event has to come
// first, as it may close the row before this item is counted into the next one.
void Checker::item_written(const char* at, ItemKind kind, std::string_view text, char before) {
  body_event(at);
  last_place_ = at;
  // undeclared_variable knows the name but not its place, so the explanation waits for the item
  // that writes it.
  if (undeclared_) {
    undeclared_ = false;
    explain_undeclared(at);
  }
  bool name = kind == ItemKind::kName;
  if (!name && (before == '*' || before == '/') && last_was_name_ && section_ != 0 &&
      !last_text_.empty()) {
    add_at(Code::kCoefficientAfter, at,
           format("a coefficient after its variable ('%s%c...'): lp_solve refuses it; write the "
                  "number first, as in 3 x",
                  last_text_.c_str(), before));
  }
  if (section_ == kConstraints) {
    if (name) {
      // A first name ending in ':' labels the row and is not counted among its variables.
      if (row_.names == 0 && !text.empty() && text.back() == ':') {
        row_.label = true;
      } else {
        // Resolved to a place at once, as the row may be judged when the line buffer already holds
        // the next statement.
        if (row_.names == 0) row_.first = place_of(at);
        ++row_.names;
      }
    } else if (row_.relation && row_.minus_after_relation) {
      // This catches "x >= -5", where the minus is an operator of its own and the value after it
      // is 5. number_written covers right sides that are themselves negative, such as 0-5 worked
      // out beforehand.
      row_.negative = true;
    }
  }
  // A name ending in ':', or a ':' after it, makes a label.
  if (before == 0 && last_was_name_ && !last_text_.empty() && last_text_.back() != ':' &&
      (text.empty() || text.front() != ':')) {
    if (std::find(std::begin(kSectionWords), std::end(kSectionWords), last_text_) !=
        std::end(kSectionWords)) {
      add_at(Code::kSectionWord, at,
             format("'%s' is no keyword of the language and is glued to the name after it; "
                    "declare integer variables with int, and binary ones with int and the rows "
                    "0 <= x and x <= 1 (labelled)",
                    last_text_.c_str()));
    } else {
      // The text is a view without a terminator, hence the printing by length. An empty text means
      // that a computed value was written, and there is no source text to quote.
      std::string item = text.empty()
                             ? std::string("the value")
                             : format("'%.*s'", static_cast<int>(text.size()), text.data());
      add_at(Code::kGluedItems, at,
             format("'%s' and %s stand side by side with no operator, and the lp model joins "
                    "them into one name; write an operator between them",
                    last_text_.c_str(), item.c_str()));
    }
  }
  if (summarise_ && name && section_ != 0 && !text.empty() && text.back() != ':') {
    // Names in an int statement declare columns and are no terms, so they go to the integer set
    // alone. Elsewhere each name adds a term, while columns_ keeps distinct names.
    if (int_statement_ == statement_) {
      integer_columns_.emplace(text);
    } else {
      ++terms_;
      if (columns_.find(text) == columns_.end()) columns_.emplace(text);
    }
  }
  last_was_name_ = name;
  if (name) {
    last_text_.assign(text);
    ++names_written_;
    // Up to three names are kept for the message of a watched construct.
    if (watched_shown_ < 3 && !constructs_.empty()) {
      if (watched_shown_ > 0) watched_terms_ += " + ";
      watched_terms_.append(text);
      ++watched_shown_;
    }
  }
}

void Checker::operator_read(const char* at) {
  body_event(at);
  last_operator_ = at;
  char c = *at;
  bool relation = c == '<' || c == '>' || c == '=';
  if (section_ == kConstraints) {
    if (relation) {
      ++rows_;
      row_.relation = true;
    } else if (row_.relation) {
      // Holds whether the latest operator after the relation is a minus, so any later operator
      // overwrites it.
      row_.minus_after_relation = c == '-';
    }
  }
  // Checks that concern the whole statement are made at its first relation, so a ForAll with many
  // rows does not repeat them.
  if (!relation || relation_seen_) return;
  relation_seen_ = true;
  if (section_ == kMaximise || section_ == kMinimise) {
    add_at(Code::kRelationInObjective, at,
           "a relation in an objective statement, which lp_solve refuses; the constraints "
           "need s.t. before them");
  } else if (section_ == kConstraints && int_statement_ > 0 && int_statement_ < statement_ &&
             !int_reported_) {
    int_reported_ = true;
    add_at(Code::kIntBeforeRows, at,
           "a constraint after an int statement, which lp_solve refuses; put every int "
           "statement after the last constraint");
  }
}

void Checker::int_written(const char*) { int_statement_ = statement_; }

// The views are copied because they are used later, when item_written supplies the place.
void Checker::undeclared_variable(std::string_view base, size_t subscripts, std::string_view flat) {
  undeclared_ = true;
  undeclared_base_.assign(base);
  undeclared_subscripts_ = subscripts;
  undeclared_flat_.assign(flat);
}

// Runs once, at the first undeclared name, so a model without any pays nothing. Entries declared
// later would not be seen. Each stem maps to its subscript count and to whether it is a constant,
// and stem_chars_ gathers every character the stems contain, for near_stem.
void Checker::gather_stems() {
  stems_gathered_ = true;
  for (const SymbolTable* table : {&model_.constants, &model_.variables}) {
    bool constants = table == &model_.constants;
    for (size_t i = 0; i < table->count; ++i) {
      size_t subscripts;
      std::string_view stem = flat_stem(table->at(i).name, subscripts);
      if (stem.empty()) continue;
      for (char c : stem) {
        if (stem_chars_.find(c) == std::string::npos) stem_chars_.push_back(c);
      }
      auto known = stems_.find(stem);
      if (known == stems_.end()) {
        stems_.emplace(std::string(stem), std::make_pair(subscripts, constants));
      } else if (constants) {
        known->second = {subscripts, true};  // a constant wins over a variable of its name
      }
    }
  }
}

// Three cases are told apart: a declared stem written without its subscripts, a declared stem with
// an entry that does not exist, and an unknown stem close to a declared one. A name that fits none
// of them may well be a variable used without declaration, and gets no finding here.
void Checker::explain_undeclared(const char* at) {
  std::string_view base = undeclared_base_;
  if (base.empty() || base.back() == ':') return;  // a label
  if (!stems_gathered_) gather_stems();
  size_t subscripts = undeclared_subscripts_;
  std::string_view stem = base;
  // Subscripts may be part of the written name: a base of "x_3" with 0 subscripts becomes the stem
  // "x" with 1.
  if (subscripts == 0) stem = flat_stem(base, subscripts);
  const char* flat = undeclared_flat_.c_str();
  if (auto known = stems_.find(stem); known != stems_.end()) {
    const char* kind = known->second.second ? "constant" : "variable";
    std::string name(stem);
    if (subscripts == 0 && known->second.first > 0) {
      add_at(Code::kMissingSubscripts, at,
             format("'%s' is written as a variable: the %s %s has %zu subscript%s, and the name "
                    "without them is none of its entries; give its subscripts",
                    flat, kind, name.c_str(), known->second.first,
                    known->second.first == 1 ? "" : "s"));
    } else if (known->second.first > 0) {
      add_at(Code::kMissingEntry, at,
             format("'%s' is written as a variable: the %s %s has no such entry; keep the "
                    "subscripts within its ranges",
                    flat, kind, name.c_str()));
    }
    return;
  }
  // Failed searches are stored as well, as stems_.end(), so a name used in many rows is searched
  // once. The stored iterators stay valid because stems_ does not change after gather_stems.
  auto near = near_stems_.find(stem);
  if (near == near_stems_.end())
    near = near_stems_.emplace(std::string(stem), near_stem(stem)).first;
  if (near->second == stems_.end()) return;
  add_at(Code::kNearName, at,
         format("'%s' is written as a new variable, one letter away from the declared %s %s; "
                "write the declared name",
                flat, near->second->second.second ? "constant" : "variable",
                near->second->first.c_str()));
}

// Tries deletions, then swaps, then insertions and changes, and returns the first hit. Using the
// characters of the declared stems is enough, as any other would give a name that is not declared.
// A stem of 4 letters and 20 such characters needs at most 4 + 3 + 100 + 80 = 187 lookups.
Checker::Stems::const_iterator Checker::near_stem(std::string_view stem) const {
  // The names one edit away from `stem` are looked up, so that the cost does
  // not grow with the number of declared names.
  std::string variant;
  // A hit in the map is not enough: one_edit_apart also applies its stricter rules for short names
  // and first letters.
  auto declared = [&]() {
    auto found = stems_.find(variant);
    return found != stems_.end() && one_edit_apart(found->first, stem) ? found : stems_.end();
  };
  for (size_t i = 0; i < stem.size(); ++i) {
    variant.assign(stem).erase(i, 1);
    if (auto found = declared(); found != stems_.end()) return found;
  }
  for (size_t i = 0; i + 1 < stem.size(); ++i) {
    variant.assign(stem);
    std::swap(variant[i], variant[i + 1]);
    if (auto found = declared(); found != stems_.end()) return found;
  }
  for (char c : stem_chars_) {
    for (size_t i = 0; i <= stem.size(); ++i) {
      variant.assign(stem).insert(i, 1, c);
      if (auto found = declared(); found != stems_.end()) return found;
      // A letter can be inserted behind the last one, but there is none to change at that
      // position.
      if (i == stem.size()) break;
      variant.assign(stem)[i] = c;
      if (auto found = declared(); found != stems_.end()) return found;
    }
  }
  return stems_.end();
}

void Checker::operator_replaced(char was, char by) {
  // A relation repeated as itself loses nothing, and pairs with other operators are not the
  // concern of this check.
  if (!is_relation(was) || !is_relation(by) || was == by) return;
  std::string a = relation_text(was);
  std::string b = relation_text(by);
  // The place is that of the operator last seen by operator_read, as this event carries none of
  // its own.
  add_at(Code::kReplacedOperator, last_operator_,
         format("the '%s' is replaced by the '%s' after it, and the lp model has '%s' only; "
                "write one relation (<, <=, =, >=, >)",
                a.c_str(), b.c_str(), b.c_str()));
}

// Formats the value as the lp model gets it, reads it back and compares. 0.0000004 becomes
// 0.000000 and is lost entirely; 0.1234567 becomes 0.123457, off by about 2.4 parts in a million,
// and is reported; 0.25 survives exactly.
void Checker::number_written(double value) {
  if (section_ == kConstraints && row_.relation && value < 0) row_.negative = true;
  // Six decimals lose at most 5e-7, less than a millionth of any value
  // from one half up.
  if (std::fabs(value) >= 0.5 || value == 0) return;
  char text[kFixedBufferSize];
  size_t n = format_fixed(value, text);
  text[n] = '\0';
  double written = strtod(text, nullptr);
  if (value != 0 && written == 0) {
    add_at(Code::kLostDigits, last_place_,
           format("the value %s is written as %s (six decimals); scale the data, or write the "
                  "number in the row as it stands",
                  shown(value).c_str(), text));
  } else if (std::fabs(written - value) > 1e-6 * std::fabs(value) * (1 + 1e-9)) {
    add_at(Code::kLostDigits, last_place_,
           format("the value %s is written as %s, losing more than one part in a million (six "
                  "decimals); scale the data",
                  shown(value).c_str(), text));
  }
}

// The place of the first value tells a list of one value from a longer one in the two handlers
// below.
void Checker::brace_list(const char* first) {
  brace_first_ = first;
  brace_repeats_.clear();
}

void Checker::brace_value_repeated(const char* at) {
  // A list of one value serves every entry, as meant; in a longer list the
  // last value is used once by its own entry.
  while (is_blank(*at)) ++at;
  if (at == brace_first_) return;
  // In {4, 7} for three entries, the 7 counts 1 for its own entry and 2 for the third, where it is
  // reported. Further entries reach add with the same place and raise the count.
  if (++brace_repeats_[at] < 2) return;
  // A formula as the last value (`{1, 2*f[i-1]}`) is meant for the rest; a
  // number is not. The list is cut at its closing brace.
  std::string_view last(at);
  while (!last.empty() && is_blank(last.back())) last.remove_suffix(1);
  if (!is_plain_number(last)) return;
  add_at(Code::kBraceTooFew, at,
         "the list has fewer values than entries, and this last value serves every entry after "
         "it; give one value per entry");
}

void Checker::brace_values_left(const char* at) {
  // A value that has already served an entry, or the single value of a list, is not left over.
  if (brace_repeats_.count(at) != 0 || at == brace_first_) return;
  add_at(Code::kBraceTooMany, at,
         "the list has more values than entries, and the values from here on are passed over; "
         "give one value per entry");
}

// Counts the value for its source and checks what follows it on the line, where end is the point
// at which reading stopped. In "1,234" reading stops at the comma, so ",234" is reported as glued.
// "1 234" is reported as two numbers, while "12 apples" passes as a value with a remark.
void Checker::data_value(std::string_view file, long line, std::string_view text, const char* end) {
  std::string source = file.empty()       ? std::string("prompts")
                       : file == "(null)" ? std::string("standard input")
                                          : std::string(file);
  auto known = std::find_if(sources_.begin(), sources_.end(),
                            [&](const auto& s) { return s.first == source; });
  // Sources are listed in the order in which they first supply a value.
  if (known == sources_.end()) known = sources_.insert(sources_.end(), {source, 0});
  ++known->second;
  const char* stop = text.data() + text.size();
  const char* p = end;
  bool glued = p != stop && !is_blank(*p) && *p != '#' && *p != ';';
  while (p != stop && is_blank(*p)) ++p;
  // A remark may follow after a blank; another number there is no remark.
  bool split = !glued && p != end && p != stop &&
               (is_digit(*p) || ((*p == '.' || *p == ',') && p + 1 != stop && is_digit(p[1])));
  if (!glued && !split) return;
  std::string value(text.data(), end);
  while (!value.empty() && is_blank(value.front())) value.erase(value.begin());
  std::string rest(end, stop);
  while (!rest.empty() && is_blank(rest.back())) rest.pop_back();
  // A long remainder is shortened so that it cannot fill the message.
  if (rest.size() > 20) rest = rest.substr(0, 20) + "...";
  Place place;
  place.file = file.empty() ? std::string("<stdin>") : std::string(file);
  if (place.file == "(null)") place.file = "<stdin>";
  place.line = line;
  // The column points just behind the value read, and stays 0 when no line number is known.
  place.column = line > 0 ? static_cast<long>(end - text.data()) + 1 : 0;
  add(Code::kDataExtraText, place,
      format("the value is read as '%s' and the text '%s' after it is passed over; write one "
             "plain number a line (no thousands separators, a point for decimals)",
             value.c_str(), rest.c_str()));
}

// Concerns the rest of the file from this line on, so no column is given.
void Checker::data_left(std::string_view file, long line) {
  Place place{file == "(null)" ? std::string("<stdin>") : std::string(file), line, 0};
  add(Code::kDataLeft, place,
      "the values from this line on are never read: the model declares fewer entries than the "
      "file holds, or a line too many shifts every later value");
}

}  // namespace tarnflux
