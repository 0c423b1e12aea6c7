#include "check/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/numbers.h"
#include "base/session.h"

namespace tarnflux {

namespace {

// printf into a string, for the messages.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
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

// The text of an operator held by the term writer.
std::string_view operator_text(char op) {
  switch (op) {
    case 'l': return "<=";
    case 'g': return ">=";
    case '<': return "<";
    case '>': return ">";
    case '=': return "=";
    case '+': return "+";
    case '-': return "-";
    case '*': return "*";
    case '/': return "/";
    case ';': return ";";
    default: return "?";
  }
}

bool is_relation(char op) { return op == '<' || op == '>' || op == '=' || op == 'l' || op == 'g'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The codes a comment "# check: ignore CODE[,CODE...]" in `text` names.
std::vector<Code> ignored_codes(const char* text) {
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
    if (p == begin) break;
    if (std::optional<Code> code =
            find_code(std::string_view(begin, static_cast<size_t>(p - begin))))
      codes.push_back(*code);
  }
  return codes;
}

}  // namespace

Checker::Checker(const Session& session, std::string model_file)
    : session_(session), model_file_(std::move(model_file)) {}

Checker::Place Checker::place_of(const char* at) const {
  Place place{model_file_, session_.model_line != nullptr ? *session_.model_line : 0, 0};
  const std::string& buffer = session_.line_buffer;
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

void Checker::add(Code code, Place place, const std::string& message, bool note) {
  if (!note && std::find(ignored_.begin(), ignored_.end(), code) != ignored_.end()) return;
  auto key = std::make_tuple(code, place.file, place.line, place.column);
  if (auto known = found_.find(key); known != found_.end()) {
    ++findings_[known->second].count;
    return;
  }
  found_.emplace(std::move(key), findings_.size());
  findings_.push_back(
      Finding{code, std::move(place.file), place.line, place.column, message, 1, note});
}

void Checker::line_begins(size_t offset, long line) {
  if (offset == 0) lines_.clear();
  lines_.emplace_back(offset, line);
}

void Checker::statement_read(const char* text, bool, int) {
  ignored_ = ignored_codes(text);
  readings_.clear();
  constructs_.clear();
  brace_first_ = nullptr;
  brace_repeats_.clear();
  last_was_name_ = false;
  last_place_ = nullptr;
  last_operator_ = nullptr;
}

void Checker::statement_begin(int) {
  last_was_name_ = false;
  constructs_.clear();
}

void Checker::expression_begin(const char* at) { readings_.push_back(Reading{at}); }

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
  r.has_term = true;
}

void Checker::expression_operator(char op) {
  if (readings_.empty()) return;
  Reading& r = readings_.back();
  if (op == '*' || op == '/') {
    r.mul_op = op;
    ++r.products;
    return;
  }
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
  if (r.products < 2 || r.divides_by_zero) return;
  double usual = r.add_op == '+' ? r.total + r.term : r.total - r.term;
  double scale = std::max({1.0, std::fabs(usual), std::fabs(result)});
  if (std::fabs(usual - result) <= 1e-9 * scale) return;
  while (is_blank(*at)) ++at;
  add_at(Code::kDivisionChain, at,
         format("this run of '*' and '/' is grouped from its second number on: its value is %s, "
                "not %s as read from left to right; put the first part in parentheses, as in "
                "(a/b)/c",
                shown(result).c_str(), shown(usual).c_str()));
}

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
    if (result != 0 || std::fabs(value) <= 1e-9) return;
    add_at(Code::kRoundedCondition, at,
           format("the condition is %s, which counts as false (a condition is rounded, and "
                  "negative values are false); write a condition that is 0 or 1, such as "
                  "(i-j)*(i-j) for i differing from j",
                  shown(value).c_str()));
    return;
  }
  if (std::fabs(value - result) <= 1e-9) return;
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

void Checker::name_without_value(const char* at, std::string_view name) {
  if (!name.empty() || at == nullptr || *at != '-') return;
  const char* p = at + 1;
  while (*p != '\0' && !is_blank(*p) && strchr(";#,[](){}+-*/^=<>", *p) == nullptr) ++p;
  std::string operand(at + 1, p);
  add(Code::kNoUnaryMinus, place_of(at), format("no unary minus: write 0-%s", operand.c_str()),
      true);
}

void Checker::construct_begin(const char* at, std::string_view keyword, char sign, bool factor) {
  bool inside_watched = std::any_of(constructs_.begin(), constructs_.end(),
                                    [](const Construct& c) { return c.watched; });
  constructs_.push_back(
      Construct{at, keyword, sign, factor, (sign != 0 || factor) && !inside_watched, 0});
}

void Checker::construct_end(const char* at) {
  while (!constructs_.empty() && constructs_.back().at != at) constructs_.pop_back();
  if (constructs_.empty()) return;
  Construct c = constructs_.back();
  constructs_.pop_back();
  if (!c.watched || c.names < 2) return;
  const char* keyword_at = c.at - c.keyword.size();
  std::string keyword(c.keyword);
  if (c.sign == '-') {
    add_at(Code::kSignBeforeSum, keyword_at,
           format("the '-' before %s reaches its first term only (%ld terms written); move the "
                  "sign inside the body, as in Sum([i]; -y[i])",
                  keyword.c_str(), c.names));
  } else {
    std::string what = c.sign != 0 ? format("the '%c'", c.sign) : std::string("the factor");
    add_at(Code::kSignBeforeSum, keyword_at,
           format("%s before %s multiplies its first term only (%ld terms written); move it "
                  "inside the body, as in Sum([i]; 2 y[i])",
                  what.c_str(), keyword.c_str(), c.names));
  }
}

void Checker::item_written(const char* at, ItemKind kind, std::string_view text, bool bare) {
  last_place_ = at;
  // A name ending in ':', or a ':' after it, makes a label.
  bool label =
      (!last_text_.empty() && last_text_.back() == ':') || (!text.empty() && text.front() == ':');
  if (bare && last_was_name_ && !label && !last_text_.empty()) {
    std::string item = text.empty() ? std::string("the value")
                                    : format("'%.*s'", static_cast<int>(text.size()), text.data());
    add_at(Code::kGluedItems, at,
           format("'%s' and %s stand side by side with no operator, and the lp model joins them "
                  "into one name; write an operator between them",
                  last_text_.c_str(), item.c_str()));
  }
  last_was_name_ = kind == ItemKind::kName;
  if (last_was_name_) last_text_.assign(text);
  if (kind == ItemKind::kName) {
    for (Construct& c : constructs_) ++c.names;
  }
}

void Checker::operator_read(const char* at) { last_operator_ = at; }

void Checker::operator_replaced(char was, char by) {
  if (!is_relation(was) || !is_relation(by) || was == by) return;
  std::string a(operator_text(was));
  std::string b(operator_text(by));
  add_at(Code::kReplacedOperator, last_operator_,
         format("the '%s' is replaced by the '%s' after it, and the lp model has '%s' only; "
                "write one relation (<, <=, =, >=, >)",
                a.c_str(), b.c_str(), b.c_str()));
}

void Checker::number_written(double value) {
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

void Checker::brace_list(const char* first) {
  brace_first_ = first;
  brace_repeats_.clear();
}

void Checker::brace_value_repeated(const char* at) {
  // A list of one value serves every entry, as meant; in a longer list the
  // last value is used once by its own entry.
  while (is_blank(*at)) ++at;
  if (at == brace_first_) return;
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
  if (brace_repeats_.count(at) != 0 || at == brace_first_) return;
  add_at(Code::kBraceTooMany, at,
         "the list has more values than entries, and the values from here on are passed over; "
         "give one value per entry");
}

void Checker::data_value(std::string_view file, long line, const char* text, const char* end) {
  const char* p = end;
  bool glued = *p != '\0' && !is_blank(*p) && *p != '#' && *p != ';';
  while (is_blank(*p)) ++p;
  // A remark may follow after a blank; another number there is no remark.
  bool split = !glued && p != end && (is_digit(*p) || ((*p == '.' || *p == ',') && is_digit(p[1])));
  if (!glued && !split) return;
  std::string value(text, end);
  while (!value.empty() && is_blank(value.front())) value.erase(value.begin());
  std::string rest(end);
  while (!rest.empty() && is_blank(rest.back())) rest.pop_back();
  if (rest.size() > 20) rest = rest.substr(0, 20) + "...";
  Place place;
  place.file = file.empty() ? std::string("<stdin>") : std::string(file);
  if (place.file == "(null)") place.file = "<stdin>";
  place.line = line;
  place.column = line > 0 ? static_cast<long>(end - text) + 1 : 0;
  add(Code::kDataExtraText, place,
      format("the value is read as '%s' and the text '%s' after it is passed over; write one "
             "plain number a line (no thousands separators, a point for decimals)",
             value.c_str(), rest.c_str()));
}

void Checker::data_left(std::string_view file, long line) {
  Place place{file == "(null)" ? std::string("<stdin>") : std::string(file), line, 0};
  add(Code::kDataLeft, place,
      "the values from this line on are never read: the model declares fewer entries than the "
      "file holds, or a line too many shifts every later value");
}

}  // namespace tarnflux
