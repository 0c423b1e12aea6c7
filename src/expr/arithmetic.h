// The arithmetic of model text: the four operators, the guarded division,
// the fold order of a run of operators, and the rounding of a value to an
// int. The evaluator folds values with it, and an expression's program is
// written in the same order by the same machine.
#pragma once

#include <cassert>

namespace tarnflux {

struct Session;

// True when b lies strictly between -1e-15 and 1e-15: too near zero to
// divide by.
inline bool divides_by_zero(double b) { return b > -1e-15 && b < 1e-15; }

// a / b, or 0 after the division message (no line break) when b is too
// near zero.
double divide(Session& ctx, double a, double b);

// a op b for '*', '+', '-', '/'; 0 for anything else.
inline double arith(Session& ctx, double a, char op, double b) {
  switch (op) {
    case '*': return a * b;
    case '+': return a + b;
    case '-': return a - b;
    case '/': return divide(ctx, a, b);
    default: return 0;
  }
}

// The working state of one run of operands and operators: three operand
// slots, two operator slots, and the slot that the next operand goes into.
// Folding keeps at most three operands pending, looking only at the later
// operator: a '*' or '/' there binds its two operands, a '+' or '-' lets
// the earlier pair go first. This is what groups a leading `8/2/2` as
// 8/(2/2). `fold(a, op, b)` gives the operand that stands for a op b.
template <class Operand, class Fold>
class FoldSlots {
 public:
  explicit FoldSlots(Fold fold) : fold_(fold) {}

  // Where the next operand goes.
  Operand& operand() { return s_[n_]; }

  void push_operator(char op) {
    if (n_ == 2) {
      reduce();
      n_ = 1;
    }
    ++n_;
    o_[n_ - 1] = op;
  }

  Operand finish() {
    if (n_ == 2) reduce();
    return n_ == 0 ? s_[0] : fold_(s_[0], o_[0], s_[1]);
  }

 private:
  void reduce() {
    assert(n_ == 2);
    if (o_[1] == '*' || o_[1] == '/') {
      s_[1] = fold_(s_[1], o_[1], s_[2]);
    } else {
      s_[0] = fold_(s_[0], o_[0], s_[1]);
      o_[0] = o_[1];
      s_[1] = s_[2];
    }
  }

  Fold fold_;
  Operand s_[3] = {};
  char o_[2] = {0, 0};
  int n_ = 0;
};

// The value plus 0.5, truncated toward zero; saturates at the int range,
// and NaN gives 0.
int to_index_int_whole_range(double v);
inline int to_index_int(double v) {
  // Nearly every value is well inside the int range, where the conversion
  // truncates toward zero as the whole rule does.
  if (v > -1e9 && v < 1e9) return static_cast<int>(v + 0.5);
  return to_index_int_whole_range(v);
}

// to_index_int of a whole number: a negative one moves up by one (-2 gives
// -1), as its half more truncated toward zero does.
inline int to_index_int(int v) { return v < 0 ? v + 1 : v; }

}  // namespace tarnflux
