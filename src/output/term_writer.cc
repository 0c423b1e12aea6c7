#include "output/term_writer.h"

#include <cstring>

#include "base/numbers.h"
#include "expr/arithmetic.h"
#include "output/output_state.h"

namespace tarnflux {

namespace {

OutputSink& sink(OutputState& ctx) { return *ctx.model_output->out; }

bool is_relation(char op) {
  return op == '<' || op == '>' || op == '=' || op == kLessEqual || op == kGreaterEqual;
}

// A '+' or ';' is followed by a line break; nothing else is.
void write_operator(OutputState& ctx, char op) {
  OutputSink& out = sink(ctx);
  switch (op) {
    case '+':
    case ';': {
      char* at = out.room(2);
      at[0] = op;
      at[1] = '\n';
      out.commit(2);
      break;
    }
    case kLessEqual: out.write("<="); break;
    case kGreaterEqual: out.write(">="); break;
    default: out.put(op);
  }
  ctx.writer.after_number = false;
}

void flush_operator(OutputState& ctx) {
  TermWriter& w = ctx.writer;
  if (w.pending_op == 0) return;
  write_operator(ctx, w.pending_op);
  w.pending_op = 0;
}

// Writes the pending operator and the pending number, if a number waits. A
// negative number brings its own sign: the '+' before it becomes a line
// break, and a '-' before it becomes a '+' before its absolute value.
void flush_number(OutputState& ctx) {
  TermWriter& w = ctx.writer;
  if (!w.has_number) return;
  double v = w.number;
  if (v < 0 && w.pending_op == '+') {
    w.pending_op = '\n';
  } else if (v < 0 && w.pending_op == '-') {
    w.pending_op = '+';
    v = -v;
  }
  flush_operator(ctx);
  if (w.literal) {
    sink(ctx).write(w.literal_text);
  } else {
    char text[kFixedBufferSize];
    sink(ctx).write(std::string_view(text, format_fixed(v, text)));
  }
  w.has_number = 0;
  w.literal = false;
  w.after_number = true;
}

// Folds `v` into the pending number: through the deferred '*' or '/', or,
// when the two met with no operator between them, as their product.
void fold(OutputState& ctx, double v) {
  TermWriter& w = ctx.writer;
  if (!w.has_deferred) {
    w.number *= v;
  } else if (w.deferred_op == '*') {
    w.number *= v;
  } else {
    w.number = divide(ctx, w.number, v);
  }
  w.has_deferred = 0;
  w.literal = false;
}

// A name written right after a number must not read as its exponent or as
// more of its digits.
void separate_from_number(OutputState& ctx, char first) {
  if (ctx.writer.after_number && strchr("0123456789.eE", first) != nullptr) sink(ctx).put(' ');
}

}  // namespace

void put_operator(OutputState& ctx, char op) {
  TermWriter& w = ctx.writer;
  if ((op == '*' || op == '/') && w.has_number) {
    w.has_deferred = 1;
    w.deferred_op = op;
    return;
  }
  if (w.has_number) {
    flush_number(ctx);
    if (w.has_deferred) {
      // A '*' or '/' that found no number to fold into comes out as it is.
      write_operator(ctx, w.deferred_op);
      w.has_deferred = 0;
    }
    w.pending_op = op;
    return;
  }
  // Nothing was written since the pending operator, so the new one takes
  // its place; but a ';' is never lost, and neither is a relation to a sign.
  if (w.pending_op == ';') {
    if (op == ';') return;
    flush_operator(ctx);
  } else if (is_relation(w.pending_op) && (op == '+' || op == '-')) {
    flush_operator(ctx);
  }
  w.pending_op = op;
}

void put_number(OutputState& ctx, double value) {
  TermWriter& w = ctx.writer;
  if (w.has_number) {
    fold(ctx, value);
    return;
  }
  w.number = value;
  w.has_number = 1;
  w.literal = false;
}

void put_literal(OutputState& ctx, std::string_view text, double value) {
  TermWriter& w = ctx.writer;
  if (w.has_number) {
    fold(ctx, value);
    return;
  }
  w.number = value;
  w.has_number = 1;
  w.literal = true;
  w.literal_text.assign(text);
}

void flush_pending(OutputState& ctx) {
  TermWriter& w = ctx.writer;
  flush_number(ctx);
  if (w.has_deferred) {
    w.has_deferred = 0;
    w.pending_op = w.deferred_op;
  }
  flush_operator(ctx);
}

void write_text(OutputState& ctx, std::string_view text) {
  flush_pending(ctx);
  if (text.empty()) return;
  separate_from_number(ctx, text[0]);
  sink(ctx).write(text);
  ctx.writer.after_number = false;
}

namespace {

// A name too long to be formatted in place: built first, then written.
[[gnu::noinline]] void write_long_name(OutputState& ctx, std::string_view base, const int* values,
                                       size_t count) {
  std::string name(base);
  char suffix[kSuffixSize];
  for (size_t i = 0; i < count; ++i) name.append(suffix, format_index_suffix(suffix, values[i]));
  write_text(ctx, name);
}

}  // namespace

void write_name(OutputState& ctx, std::string_view base, const int* values, size_t count,
                SuffixMemo* memos) {
  size_t longest = base.size() + count * kSuffixSize;
  if (longest > OutputSink::kRoom) {
    write_long_name(ctx, base, values, count);
    return;
  }
  flush_pending(ctx);
  separate_from_number(ctx, base.empty() ? '_' : base[0]);
  char* out = sink(ctx).room(longest);
  copy_bytes(out, base.data(), base.size());
  size_t n = base.size();
  for (size_t i = 0; i < count; ++i) n += write_suffix(memos[i], out + n, values[i]);
  sink(ctx).commit(n);
  ctx.writer.after_number = false;
}

void write_objective_prefix(OutputState& ctx, std::string_view prefix) {
  flush_pending(ctx);
  sink(ctx).write(prefix);
  ctx.writer.after_number = false;
}

}  // namespace tarnflux
