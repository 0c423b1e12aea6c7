#include "output/term_writer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/diagnostics.h"
#include "base/numbers.h"
#include "base/session.h"
#include "expr/arithmetic.h"

namespace tarnflux {

namespace {

void write_operator(TermWriter& w, char op) {
  OutputSink& out = *w.out;
  out.commit(put_operator_text(out.room(kOperatorRoom), op));
  w.after_number = false;
}

void flush_operator(TermWriter& w) {
  if (w.pending_op == 0) return;
  write_operator(w, w.pending_op);
  w.pending_op = 0;
}

[[gnu::cold, gnu::noinline]] bool out_of_range(TermWriter& w) {
  report(*w.session, "number out of range\n");
  return false;
}

// Folds `v` into the pending number: through the deferred '*' or '/', or,
// when the two met with no operator between them, as their product.
void fold(TermWriter& w, double v) {
  if (!w.has_deferred) {
    w.number *= v;
  } else if (w.deferred_op == '*') {
    w.number *= v;
  } else {
    w.number = divide(*w.session, w.number, v);
  }
  w.has_deferred = 0;
  w.literal = false;
}

// write_number; `kTraced` while a row's template is made, whose trace is
// told where the number went and what operator waited before it.
template <bool kTraced>
bool write_number_as(TermWriter& w) {
  double v = w.number;
  [[maybe_unused]] const char op = w.pending_op;
  if (!std::isfinite(v) && !w.literal) [[unlikely]]
    return out_of_range(w);
  if (w.session->observer != nullptr && !w.literal) [[unlikely]]
    w.session->observer->number_written(v);
  if (v < 0) w.pending_op = operator_before_number(w.pending_op, v);
  if (w.literal) {
    flush_operator(w);
    if constexpr (kTraced)
      w.trace->push_back({w.out->written(), 0, WrittenPart::Kind::kLiteral, op, 0});
    w.out->write(w.literal_text);
  } else {
    // The operator and the number go out in one piece.
    static_assert(kOperatorRoom + kFixedBufferSize <= OutputSink::kRoom);
    char* out = w.out->room(kOperatorRoom + kFixedBufferSize);
    size_t n = 0;
    if (w.pending_op != 0) {
      n = put_operator_text(out, w.pending_op);
      w.pending_op = 0;
    }
    const size_t size = format_fixed(v, out + n);
    if constexpr (kTraced) {
      w.trace->push_back({w.out->written() + n, static_cast<uint32_t>(size),
                          WrittenPart::Kind::kNumber, op, static_cast<uint8_t>(n)});
    }
    w.out->commit(n + size);
  }
  w.has_number = 0;
  w.literal = false;
  w.after_number = true;
  return true;
}

}  // namespace

bool write_number(TermWriter& w) {
  if (w.trace != nullptr) [[unlikely]]
    return write_number_as<true>(w);
  return write_number_as<false>(w);
}

namespace {

// A text of a run: what leads it (an operator's text, a blank) and the
// name's prefix or suffixes after that.
struct RunText {
  std::string_view lead;
  std::string_view text;
};

// Lays out a run's texts in `texts`, each followed by its padding, and
// points the run at them. A row makes its run once: copies of a few bytes
// and no string made for the parts.
void lay_out_run(TermRun& run, std::string& texts, char op, RunText head, RunText between,
                 std::string_view tail) {
  run.before = operator_before_either_sign(op);
  constexpr size_t kParts = 3;
  const RunText parts[kParts] = {head, between, {{}, tail}};
  size_t total = 0;
  for (const RunText& part : parts) total += part.lead.size() + part.text.size() + kRunPadding;
  texts.assign(total, '\0');
  char* out = texts.data();
  std::string_view* laid[kParts] = {&run.head, &run.between, &run.tail};
  for (size_t k = 0; k < kParts; ++k) {
    const RunText& part = parts[k];
    copy_bytes(out, part.lead.data(), part.lead.size());
    copy_bytes(out + part.lead.size(), part.text.data(), part.text.size());
    const size_t size = part.lead.size() + part.text.size();
    *laid[k] = std::string_view(out, size);
    out += size + kRunPadding;
  }
}

size_t padded(size_t size) { return std::max(size, kRunPadding); }

}  // namespace

bool start_name_run(TermRun& run, std::string& texts, char op, std::string_view prefix,
                    std::string_view tail) {
  assert(op != 0);
  char text[kOperatorRoom];
  const RunText head{std::string_view(text, put_operator_text(text, op)), prefix};
  lay_out_run(run, texts, op, head, {}, tail);
  run.longest = padded(run.head.size()) + kSuffixSize + padded(tail.size());
  return run.longest <= OutputSink::kRoom;
}

bool start_number_run(TermRun& run, std::string& texts, char op, char deferred,
                      std::string_view prefix, std::string_view tail) {
  assert(op != 0);
  // A '*' deferred after the number comes out before the name; with none
  // between them, a blank where the name would read as the number's digits.
  char text[kOperatorRoom];
  size_t n = 0;
  if (deferred != 0)
    n = put_operator_text(text, deferred);
  else if (reads_as_number(name_start(prefix)))
    text[n++] = ' ';
  lay_out_run(run, texts, op, {}, RunText{std::string_view(text, n), prefix}, tail);
  run.longest = kOperatorRoom + kFixedBufferSize + padded(run.between.size()) + kSuffixSize +
                padded(tail.size());
  return run.longest <= OutputSink::kRoom;
}

bool put_operator_general(TermWriter& w, char op) {
  if ((op == '*' || op == '/') && w.has_number) {
    w.has_deferred = 1;
    w.deferred_op = op;
    return true;
  }
  if (w.has_number) {
    if (!write_number(w)) return false;
    if (w.has_deferred) {
      // A '*' or '/' that found no number to fold into comes out as it is.
      write_operator(w, w.deferred_op);
      w.has_deferred = 0;
    }
    w.pending_op = op;
    return true;
  }
  // Nothing was written since the pending operator, so the new one takes
  // its place; but a ';' is never lost, and neither is a relation to a sign.
  if (w.pending_op == ';') {
    if (op == ';') return true;
    flush_operator(w);
  } else if (is_relation(w.pending_op) && (op == '+' || op == '-')) {
    flush_operator(w);
  } else if (w.pending_op != 0 && w.session->observer != nullptr) {
    w.session->observer->operator_replaced(w.pending_op, op);
  }
  w.pending_op = op;
  return true;
}

void put_number(TermWriter& w, double value) {
  if (w.has_number) {
    fold(w, value);
    return;
  }
  w.number = value;
  w.has_number = 1;
  w.literal = false;
}

void put_literal(TermWriter& w, std::string_view text, double value) {
  if (w.has_number) {
    fold(w, value);
    return;
  }
  w.number = value;
  w.has_number = 1;
  w.literal = true;
  w.literal_text.assign(text);
}

bool flush_pending(TermWriter& w) {
  if (!settle_number(w)) return false;
  flush_operator(w);
  return true;
}

bool write_text(TermWriter& w, std::string_view text) {
  if (!flush_pending(w)) return false;
  if (text.empty()) return true;
  if (needs_blank(w, text[0])) w.out->put(' ');
  w.out->write(text);
  w.after_number = false;
  return true;
}

bool write_long_name(TermWriter& w, std::string_view base, const int* values, size_t count,
                     std::string_view tail) {
  std::string name(base);
  char suffix[kSuffixSize];
  for (size_t i = 0; i < count; ++i) name.append(suffix, format_index_suffix(suffix, values[i]));
  name.append(tail);
  return write_text(w, name);
}

bool write_objective_prefix(TermWriter& w, std::string_view prefix) {
  if (!flush_pending(w)) return false;
  w.out->write(prefix);
  w.after_number = false;
  return true;
}

}  // namespace tarnflux
