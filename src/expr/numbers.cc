#include "expr/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// strtod on a bounded copy: exact, and the text need not end where the
// number does.
double convert(std::string_view number) {
  char small[64];
  if (number.size() < sizeof small) {
    number.copy(small, number.size());
    small[number.size()] = '\0';
    return strtod(small, nullptr);
  }
  return strtod(std::string(number).c_str(), nullptr);
}

// Length of the longest beginning of `text` made of digits with at most one
// point; `digits` receives how many digits it holds.
size_t decimal_prefix(std::string_view text, size_t& digits) {
  size_t i = 0;
  digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

size_t format_fixed(double v, char* buffer) {
  auto result = std::to_chars(buffer, buffer + kFixedBufferSize, v, std::chars_format::fixed, 6);
  return static_cast<size_t>(result.ptr - buffer);
}

bool parse_number_run(std::string_view run, double& value) {
  size_t digits = 0;
  size_t length = decimal_prefix(run, digits);
  if (digits == 0) return false;
  if (digits == length && length <= 15) {
    // Whole numbers of up to 15 digits are exact in a double: the common
    // subscript and coefficient needs no library conversion.
    long long whole = 0;
    for (size_t i = 0; i < length; ++i) whole = whole * 10 + (run[i] - '0');
    value = static_cast<double>(whole);
    return true;
  }
  value = convert(run.substr(0, length));
  return true;
}

bool is_plain_number(std::string_view text) {
  size_t digits = 0;
  return decimal_prefix(text, digits) == text.size() && digits > 0;
}

bool scan_number(const char* text, double& value) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  // "%lf" would read a hexadecimal number here; this reader does not.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  size_t digits = 0;
  p += decimal_prefix(std::string_view(p), digits);
  if (digits == 0) return false;
  // An exponent counts only with digits; "1e" and "1e+" read as 1.
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  double v = convert(std::string_view(start, static_cast<size_t>(p - start)));
  if (std::isinf(v)) return false;
  value = v;
  return true;
}
