// The term writer: the one path by which expanded statements reach the lp
// model. It holds back one operator, one number and one '*' or '/' after that
// number, so that it can fold numbers, let a later operator replace an
// unwritten one, and lay the text out one term per line.
//
// The operations that may write fail, after "number out of range", when the
// number they would write is a computed one that is not finite (a literal of
// the text is written as it stands). Nothing held back is written then, and
// the caller passes the failure up.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/session.h"
#include "base/streams.h"

namespace tarnflux {

// Relations of two characters, held as one operator.
inline constexpr char kLessEqual = 'l';     // written "<="
inline constexpr char kGreaterEqual = 'g';  // written ">="

inline bool is_relation(char op) {
  return op == '<' || op == '>' || op == '=' || op == kLessEqual || op == kGreaterEqual;
}

// A part of the output whose bytes depend on a combination's values, as
// a trace of the writer tells it: where it went (a count of the output's
// bytes) and how long it is.
struct WrittenPart {
  enum class Kind : uint8_t {
    kNumber,    // a computed number's digits
    kLiteral,   // a number of the text, written as it stands
    kSuffix,    // the suffix of the fastest index's value in a name
    kUnplaced,  // a name whose suffixes change otherwise
  };
  uint64_t at;
  uint32_t size;
  Kind kind;
  // A computed number's: the operator that waited before it, before its
  // sign turned it, and the size of the text written for it, just before
  // `at`.
  char op;
  uint8_t op_size;
};

struct TermWriter {
  Session* session = nullptr;  // for its messages
  OutputSink* out = nullptr;   // the lp model
  char pending_op = 0;         // operator waiting to be written; 0 for none
  int has_number = 0;          // `number` waits to be written
  double number = 0.0;
  int has_deferred = 0;  // a '*' or '/' after the pending number waits
  char deferred_op = 0;
  bool literal = false;       // `number` is a number of the text, folded with nothing
  std::string literal_text;   // ...written then as it stands
  bool after_number = false;  // the last thing written was a number
  // Told every number written, while a row's template is made.
  std::vector<WrittenPart>* trace = nullptr;
};

// put_operator where something is held back.
[[nodiscard]] bool put_operator_general(TermWriter& w, char op);

// Queues an operator: one of "+-*/=<>;,", a blank, kLessEqual or
// kGreaterEqual. A '*' or '/' right after a number is deferred for folding.
[[nodiscard]] inline bool put_operator(TermWriter& w, char op) {
  // With nothing held back, the operator simply waits.
  if (!w.has_number && w.pending_op == 0) {
    w.pending_op = op;
    return true;
  }
  return put_operator_general(w, op);
}

// Queues a computed number; one that meets a pending number is folded into
// it (through a deferred '*' or '/', else as a product).
void put_number(TermWriter& w, double value);

// Queues a number written in the text, such as `2.5`, with its value: it is
// written as it stands unless it folds with another number.
void put_literal(TermWriter& w, std::string_view text, double value);

// Writes what is held back, then the text.
[[nodiscard]] bool write_text(TermWriter& w, std::string_view text);

// True when a name or text beginning with `first`, written right after a
// number, would read as its exponent or more of its digits.
inline bool reads_as_number(char first) {
  return (first >= '0' && first <= '9') || first == '.' || first == 'e' || first == 'E';
}

// True when such a text, written now, would.
inline bool needs_blank(const TermWriter& w, char first) {
  return w.after_number && reads_as_number(first);
}

// The first character of a flat name of the stem `base`: the stem's, or
// the '_' of its first suffix.
inline char name_start(std::string_view base) { return base.empty() ? '_' : base[0]; }

// The text of an operator at `out` (room for kOperatorRoom): a '+' or ';'
// is followed by a line break, nothing else is. Returns its size.
inline constexpr size_t kOperatorRoom = 2;
inline size_t put_operator_text(char* out, char op) {
  switch (op) {
    case '+':
    case ';':
      out[0] = op;
      out[1] = '\n';
      return 2;
    case kLessEqual:
      out[0] = '<';
      out[1] = '=';
      return 2;
    case kGreaterEqual:
      out[0] = '>';
      out[1] = '=';
      return 2;
    default: out[0] = op; return 1;
  }
}

// The flat name of `base` with the subscripts `values` at `out` (room for
// base.size() + count * kSuffixSize). Returns its size.
[[gnu::always_inline]] inline size_t put_flat_name(char* out, std::string_view base,
                                                   const int* values, size_t count,
                                                   SuffixTable& suffixes) {
  copy_bytes(out, base.data(), base.size());
  size_t n = base.size();
  for (size_t i = 0; i < count; ++i) n += write_suffix(suffixes, out + n, values[i]);
  return n;
}

// The operator written before the number `v` after `op`: a negative number
// brings its own sign, so a '+' before it becomes a line break, and a '-'
// a '+' before its absolute value, which `v` becomes.
inline char operator_before_number(char op, double& v) {
  if (v < 0 && op == '+') return '\n';
  if (v < 0 && op == '-') {
    v = -v;
    return '+';
  }
  return op;
}

// The text of the operator that the writer writes after `op` (0 for none)
// before a number of the sign of `v`, at `out` (room for kOperatorRoom);
// `v` becomes the number written. Returns its size.
inline size_t put_operator_before_number(char* out, char op, double& v) {
  if (v < 0) op = operator_before_number(op, v);
  return op != 0 ? put_operator_text(out, op) : 0;
}

// The operator's text before a number after `op`, as the writer writes it
// for a number of either sign: made once where the operator is known, and
// then taken by each number's sign.
struct OperatorBeforeNumber {
  char text[2][kOperatorRoom];  // [0] before a number not negative, [1] a negative one
  uint8_t size[2];
  bool negated;  // a negative number is written as its absolute value
};

inline OperatorBeforeNumber operator_before_either_sign(char op) {
  OperatorBeforeNumber made{};
  double v = 1;
  made.size[0] = static_cast<uint8_t>(put_operator_before_number(made.text[0], op, v));
  v = -1;
  made.size[1] = static_cast<uint8_t>(put_operator_before_number(made.text[1], op, v));
  made.negated = v > 0;
  return made;
}

// Writes at `out` the text of `before` for the sign of `v` (room for
// kOperatorRoom), and makes `v` the number then written. Returns its size.
[[gnu::always_inline]] inline size_t put_before_number(char* out,
                                                       const OperatorBeforeNumber& before,
                                                       double& v) {
  const bool negative = v < 0;
  memcpy(out, before.text[negative], kOperatorRoom);
  if (negative && before.negated) v = -v;
  return before.size[negative];
}

// Writes the pending operator and the pending number, which waits (see
// operator_before_number). False after a message
// when the number is a computed one that is not finite: a solver would read
// "inf" or "nan" as a name, so nothing held is written.
[[nodiscard, gnu::noinline]] bool write_number(TermWriter& w);

// Writes a pending number; a '*' or '/' deferred after it becomes the
// pending operator.
[[nodiscard]] inline bool settle_number(TermWriter& w) {
  if (w.has_number && !write_number(w)) return false;
  if (w.has_deferred) {
    w.has_deferred = 0;
    w.pending_op = w.deferred_op;
  }
  return true;
}

// A name too long to be formatted in place: built first, then written.
[[nodiscard, gnu::noinline]] bool write_long_name(TermWriter& w, std::string_view base,
                                                  const int* values, size_t count,
                                                  std::string_view tail);

// Writes what is held back, then the flat name of `base` with the
// subscripts `values`, formatted straight into the output, and `tail`, the
// suffixes of its later subscripts where they were made before.
[[nodiscard, gnu::always_inline]] inline bool write_name(TermWriter& w, std::string_view base,
                                                         const int* values, size_t count,
                                                         std::string_view tail = {}) {
  // The name of nearly every term goes out in one piece with the operator
  // or the blank before it.
  size_t longest = kOperatorRoom + base.size() + count * kSuffixSize + tail.size();
  if (longest > OutputSink::kRoom) return write_long_name(w, base, values, count, tail);
  if (!settle_number(w)) return false;
  char* out = w.out->room(longest);
  size_t n = 0;
  if (w.pending_op != 0) {
    n = put_operator_text(out, w.pending_op);
    w.pending_op = 0;
  } else if (needs_blank(w, name_start(base))) {
    out[n++] = ' ';
  }
  n += put_flat_name(out + n, base, values, count, w.session->suffixes);
  copy_bytes(out + n, tail.data(), tail.size());
  w.out->commit(n + tail.size());
  w.after_number = false;
  return true;
}

// A row of terms, each written after one operator and nothing else held
// back: what the writer decides at each term (the operator's text, how a
// number meets the name after it, the room the term needs) is decided once
// for the row, and a term is then its bytes alone. Writing one leaves the
// writer as it was. A run is a few values that the row's loop keeps at
// hand; its texts are kept elsewhere, each followed by kRunPadding bytes, so
// that a short one is copied in one move of that size.
inline constexpr size_t kRunPadding = 16;
struct TermRun {
  OperatorBeforeNumber before{};  // a number's
  std::string_view head;          // a name's: the operator's text and the name's prefix
  std::string_view between;       // a number's: what follows it, and the name's prefix
  std::string_view tail;
  size_t longest = 0;
};

// True when the writer holds the operator `op` (0 for none) and nothing else.
inline bool holds_only(const TermWriter& w, char op) {
  return w.pending_op == op && !w.has_number && !w.has_deferred;
}

// Makes the run of names with the prefix `prefix` and the suffixes `tail`
// after the changing one, each after `op`, its texts in `texts`; false when
// a term of it may not fit the output's room.
bool start_name_run(TermRun& run, std::string& texts, char op, std::string_view prefix,
                    std::string_view tail);

// Makes the run of terms of a computed number and a name, each after
// `op`, with `deferred` ('*' or 0) between them; false as start_name_run.
bool start_number_run(TermRun& run, std::string& texts, char op, char deferred,
                      std::string_view prefix, std::string_view tail);

// Copies a text of a run: one of kRunPadding bytes or less in one move.
[[gnu::always_inline]] inline void copy_run_text(char* out, std::string_view text) {
  if (text.size() <= kRunPadding)
    memcpy(out, text.data(), kRunPadding);
  else
    memcpy(out, text.data(), text.size());
}

// The suffix of a run's changing subscript: one of `texts` (see
// made_suffixes) where the loop has them, else by the session's table.
[[gnu::always_inline]] inline size_t write_run_suffix(TermWriter& w, const SuffixTable::Text* texts,
                                                      char* out, int value) {
  return texts != nullptr ? copy_suffix(texts, out, value)
                          : write_suffix(w.session->suffixes, out, value);
}

// A name of the run, its changing subscript `value`.
[[gnu::always_inline]] inline void write_run_name(TermWriter& w, const TermRun& run,
                                                  const SuffixTable::Text* texts, int value) {
  char* out = w.out->room(run.longest);
  copy_run_text(out, run.head);
  size_t n = run.head.size();
  n += write_run_suffix(w, texts, out + n, value);
  copy_run_text(out + n, run.tail);
  w.out->commit(n + run.tail.size());
}

// A term of the run, its number `v`; false, with nothing written, when the
// number is not finite, which the writer's general path reports.
[[nodiscard, gnu::always_inline]] inline bool write_run_term(TermWriter& w, const TermRun& run,
                                                             const SuffixTable::Text* texts,
                                                             double v, int value) {
  if (!std::isfinite(v)) [[unlikely]]
    return false;
  char* out = w.out->room(run.longest);
  size_t n = put_before_number(out, run.before, v);
  n += format_fixed(v, out + n);
  copy_run_text(out + n, run.between);
  n += run.between.size();
  n += write_run_suffix(w, texts, out + n, value);
  copy_run_text(out + n, run.tail);
  w.out->commit(n + run.tail.size());
  return true;
}

// Writes everything held back: the pending number (after its operator) and
// a deferred operator, then the pending operator.
[[nodiscard]] bool flush_pending(TermWriter& w);

// Writes what is held back, then an objective prefix ("max: ") straight to
// the model output.
[[nodiscard]] bool write_objective_prefix(TermWriter& w, std::string_view prefix);

}  // namespace tarnflux
