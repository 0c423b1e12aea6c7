/*
 * Guarded division, which reports a near-zero divisor and yields 0, and index rounding for values
 * outside the inline range.
 */
#include "expr/arithmetic.h"

#include <climits>
#include <cmath>

#include "base/diagnostics.h"

namespace tarnflux {

double divide(Session& ctx, double a, double b) {
  if (divides_by_zero(b)) {
    report(ctx, "an attempt to divide by zero: %f/%f", a, b);
    return 0;
  }
  return a / b;
}

int to_index_int_whole_range(double v) {
  double t = std::trunc(v + 0.5);
  // NaN would slip past both comparisons below into an undefined cast.
  if (std::isnan(t)) return 0;
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(t);
}

}  // namespace tarnflux
