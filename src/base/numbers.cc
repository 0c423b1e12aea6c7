#include "base/numbers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/char_set.h"

namespace tarnflux {

namespace {

// The decimal digits of whole numbers go straight to their places, two at
// a time, from the last: subscripts and whole coefficients, met in nearly
// every term, need no library call.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of `v` from its bits: a number of b bits has b log10(2)
// digits rounded down, or one more where it reaches that power of ten
// (found so for every 32-bit value, against a compare for each length).
size_t decimal_digits(unsigned v) {
  static constexpr unsigned kPowers[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
  if (v < 100) return v < 10 ? 1 : 2;  // most subscripts: two compares
  const auto bits = static_cast<unsigned>(std::bit_width(v));
  const unsigned guess = bits * 1233 >> 12;  // 1233 / 4096 is just above log10(2)
  return guess + (v >= kPowers[guess] ? 1 : 0);
}
size_t decimal_digits(uint64_t v) {
  size_t n = 0;
  for (; v > UINT32_MAX; v /= 10) ++n;
  return n + decimal_digits(static_cast<unsigned>(v));
}

// Writes the digits of `v` so that the last is just before `end`.
template <class Unsigned>
void put_digits(char* end, Unsigned v) {
  char* p = end;
  while (v >= 100) {
    auto pair = static_cast<unsigned>(v % 100);
    v /= 100;
    *--p = kPairs[2 * pair + 1];
    *--p = kPairs[2 * pair];
  }
  if (v >= 10) {
    *--p = kPairs[2 * v + 1];
    *--p = kPairs[2 * v];
  } else {
    *--p = static_cast<char>('0' + v);
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number's value by the library: from_chars where it reads the whole
// text to a finite, non-zero value (or to zero from zero digits), else
// strtod on a bounded copy, whose overflow and underflow the callers know.
[[gnu::noinline]] double convert_by_library(std::string_view number, std::string_view digits,
                                            bool negative) {
  double value;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) {
    return negative ? -value : value;
  }
  char small[64];
  if (number.size() < sizeof small) {
    number.copy(small, number.size());
    small[number.size()] = '\0';
    return strtod(small, nullptr);
  }
  return strtod(std::string(number).c_str(), nullptr);
}

// The number's value, correctly rounded: by one exact division for a short
// decimal, else by the library.
inline double convert(std::string_view number) {
  std::string_view digits = number;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  double value;
  if (DecimalRun run = read_decimal(digits);
      run.length == digits.size() && short_decimal_value(run, negative, value)) {
    return value;
  }
  return convert_by_library(number, digits, negative);
}

// Below this magnitude v * 10^6 stays under 2^52, where every half is a
// double and the rounding below is exact.
constexpr double kFastFixedLimit = 4e9;

// "%f" of a number below kFastFixedLimit: v * 10^6 rounded half to even, as
// printf rounds the exact binary value, then its digits. The product is
// made exactly as a sum p + e of two doubles: v split into halves of 26 and
// 27 bits, each times 10^6 exact, and the two added with their error.
size_t format_fixed_exactly(double v, char* buffer) {
  double c = 134217729.0 * v;  // 2^27 + 1
  double high = c - (c - v);
  double low = v - high;
  double a = high * 1e6;
  double b = low * 1e6;
  double p = a + b;
  double bb = p - a;
  double e = (a - (p - bb)) + (b - bb);
  double r = std::nearbyint(p);  // to even on a tie of p itself
  double f = p - r;              // exact: a multiple of p's last place, at most a half
  // Only a tie of p can be undone by the error: p's last place exceeds |e|.
  if (f == 0.5 && e > 0) r += 1;
  if (f == -0.5 && e < 0) r -= 1;
  uint64_t units = static_cast<uint64_t>(std::fabs(r));
  char* out = buffer;
  if (std::signbit(v)) *out++ = '-';
  out = std::to_chars(out, out + 24, units / 1000000).ptr;
  *out++ = '.';
  auto micros = static_cast<unsigned>(units % 1000000);
  for (int k = 4; k >= 0; k -= 2) {
    unsigned pair = micros % 100;
    micros /= 100;
    out[k] = kPairs[2 * pair];
    out[k + 1] = kPairs[2 * pair + 1];
  }
  return static_cast<size_t>(out + 6 - buffer);
}

// format_fixed of a number that is not whole, or too large: apart, so that
// a whole number's way keeps no registers of its own to save.
[[gnu::noinline]] size_t format_fixed_rounded(double v, char* buffer) {
  if (v > -kFastFixedLimit && v < kFastFixedLimit) return format_fixed_exactly(v, buffer);
  auto result = std::to_chars(buffer, buffer + kFixedBufferSize, v, std::chars_format::fixed, 6);
  return static_cast<size_t>(result.ptr - buffer);
}

}  // namespace

size_t format_fixed(double v, char* buffer) {
  // Whole numbers, the usual coefficients and bounds, need no rounding:
  // their digits and ".000000" are exactly what "%f" writes.
  if (v >= -1e15 && v <= 1e15 && v == static_cast<double>(static_cast<long long>(v)) &&
      !(v == 0 && std::signbit(v))) {
    auto whole = static_cast<long long>(v);
    char* p = buffer;
    if (whole < 0) *p++ = '-';
    uint64_t magnitude =
        whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    // Most fit 32 bits, whose digits come by cheaper divisions.
    if (magnitude <= UINT32_MAX) {
      auto small = static_cast<unsigned>(magnitude);
      p += decimal_digits(small);
      put_digits(p, small);
    } else {
      p += decimal_digits(magnitude);
      put_digits(p, magnitude);
    }
    memcpy(p, ".000000", 7);
    return static_cast<size_t>(p + 7 - buffer);
  }
  return format_fixed_rounded(v, buffer);
}

bool parse_number_run(std::string_view run, double& value) {
  DecimalRun decimal = read_decimal(run);
  if (decimal.digits == 0) return false;
  if (!short_decimal_value(decimal, false, value)) value = convert(run.substr(0, decimal.length));
  return true;
}

bool is_plain_number(std::string_view text) {
  DecimalRun decimal = read_decimal(text);
  return decimal.length == text.size() && decimal.digits > 0;
}

template <bool kEnd>
bool scan_in_full(std::string_view text, double& value, const char** end) {
  const char* p = text.data();
  const char* limit = p + text.size();
  while (p != limit && *p != '\0' && kSpaceBeforeNumber.contains(*p)) ++p;
  const char* start = p;
  if (p != limit && (*p == '+' || *p == '-')) ++p;
  // "%lf" would read a hexadecimal number here; this reader does not.
  if (limit - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  DecimalRun run = read_decimal(std::string_view(p, static_cast<size_t>(limit - p)));
  if (run.digits == 0) return false;
  p += run.length;
  // An exponent counts only with digits; "1e" and "1e+" read as 1.
  bool exponent = false;
  if (p != limit && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != limit && (*q == '+' || *q == '-')) ++q;
    if (q != limit && is_digit(*q)) {
      while (q != limit && is_digit(*q)) ++q;
      p = q;
      exponent = true;
    }
  }
  // The digits just read give the value of most numbers without a second
  // reading.
  double v;
  if (exponent || !short_decimal_value(run, *start == '-', v))
    v = convert(std::string_view(start, static_cast<size_t>(p - start)));
  if (std::isinf(v)) return false;
  value = v;
  if constexpr (kEnd) *end = p;
  return true;
}

template bool scan_in_full<false>(std::string_view text, double& value, const char** end);
template bool scan_in_full<true>(std::string_view text, double& value, const char** end);

size_t format_index_suffix(char* out, int value) {
  // Runs once per subscript of every name written.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  size_t n = 1 + (value < 0 ? 1 : 0) + decimal_digits(magnitude);
  out[0] = '_';
  if (value < 0) out[1] = '-';
  put_digits(out + n, magnitude);
  return n;
}

size_t make_suffix(SuffixTable& table, char* out, int value) {
  if (!table.keeps || value < 0 || value >= SuffixTable::kLimit)
    return format_index_suffix(out, value);
  auto at = static_cast<size_t>(value);
  if (at >= table.texts.size()) {
    size_t grown = std::max<size_t>(64, table.texts.size() * 2);
    while (grown <= at) grown *= 2;
    // Sizes of 64 times a power of two: the limit, one such, is never passed.
    assert(grown <= SuffixTable::kLimit);
    table.texts.resize(grown, SuffixTable::Text{});
  }
  // Made in its place, and copied out as every later suffix of the value is.
  SuffixTable::Text& made = table.texts[at];
  made.size = static_cast<uint8_t>(format_index_suffix(made.text, value));
  return copy_suffix(table.texts.data(), out, value);
}

const SuffixTable::Text* made_suffixes(SuffixTable& table, int high) {
  if (!table.keeps || high >= SuffixTable::kLimit) return nullptr;
  char text[kSuffixSize];
  for (int value = table.made_through + 1; value <= high; ++value) {
    if (static_cast<size_t>(value) >= table.texts.size() ||
        table.texts[static_cast<size_t>(value)].size == 0) {
      make_suffix(table, text, value);
    }
    table.made_through = value;
  }
  return table.texts.data();
}

}  // namespace tarnflux
