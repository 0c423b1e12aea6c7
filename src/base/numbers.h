// Numbers as the model text, the data lines and the lp model write them.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/char_set.h"

namespace tarnflux {

// Room for any double in "%f" form (DBL_MAX has 309 digits before the point).
inline constexpr size_t kFixedBufferSize = 400;

// Writes `v` exactly as printf's "%f" does (six decimals, "inf", "-nan");
// returns the number of characters written.
size_t format_fixed(double v, char* buffer);

// The value of a run of '.' and digits, read as "%lf" reads it: its longest
// beginning that is a decimal number with at most one point (`1.2.3` is 1.2).
// False when that beginning holds no digit (`.`, `..5`).
bool parse_number_run(std::string_view run, double& value);

// True when `text` is a plain decimal number: digits with at most one point,
// at least one digit (`2`, `2.5`, `.5`, `5.`).
bool is_plain_number(std::string_view text);

// A run of digits with at most one point, at the start of a text.
struct DecimalRun {
  size_t length = 0;  // its characters
  size_t digits = 0;
  uint64_t whole = 0;      // the digits as a whole number, where they are at most 15
  size_t after_point = 0;  // digits after the point
};

inline DecimalRun read_decimal(std::string_view text) {
  const char* start = text.data();
  const char* end = start + text.size();
  uint64_t whole = 0;  // past 15 digits no longer the number, and not used
  auto digits_from = [&whole, end](const char* p) {
    for (; p != end; ++p) {
      unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) break;
      whole = whole * 10 + digit;
    }
    return p;
  };
  const char* p = digits_from(start);
  auto before = static_cast<size_t>(p - start);
  size_t after = 0;
  if (p != end && *p == '.') {
    const char* first = p + 1;
    p = digits_from(first);
    after = static_cast<size_t>(p - first);
  }
  return DecimalRun{static_cast<size_t>(p - start), before + after, whole, after};
}

// The value of a run of up to 15 digits, with a point or without, as data
// files mostly hold: its digits as a whole number and the power of ten of
// the digits after its point are both exact doubles, so their one division
// is correctly rounded; a run without a point needs none.
inline bool short_decimal_value(const DecimalRun& run, bool negative, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (run.digits == 0 || run.digits > 15) return false;
  assert(run.after_point <= run.digits);
  // Below 10^15: a signed conversion, with no test of the top bit.
  auto v = static_cast<double>(static_cast<int64_t>(run.whole));
  if (run.after_point != 0) v /= kPowersOfTen[run.after_point];
  value = negative ? -v : v;
  return true;
}

// What may follow a run of digits and change what it reads as: an
// exponent mark, or the 'x' of a hexadecimal form.
inline constexpr CharSet kNumberGoesOn{"eExX"};

// scan_number in full, telling where the number ends when kEnd is set.
template <bool kEnd>
[[gnu::noinline]] bool scan_in_full(std::string_view text, double& value, const char** end);

// scan_number, telling where the number ends when kEnd is set. Most data
// values are a short decimal at the start of their text, with no exponent:
// those are read here, with no call. Every other form, and every refusal,
// is left to the full reading, which starts again from the beginning.
template <bool kEnd>
[[gnu::always_inline]] inline bool scan(std::string_view text, double& value, const char** end) {
  const char* p = text.data();
  const char* limit = p + text.size();
  const char* digits = p;
  if (digits != limit && (*digits == '-' || *digits == '+')) ++digits;
  DecimalRun run = read_decimal(std::string_view(digits, static_cast<size_t>(limit - digits)));
  const char* q = digits + run.length;
  double v;
  bool negative = digits != p && *p == '-';
  if ((q != limit && kNumberGoesOn.contains(*q)) || !short_decimal_value(run, negative, v))
    return scan_in_full<kEnd>(text, value, end);
  value = v;
  if constexpr (kEnd) *end = q;
  return true;
}

// A number at the start of `text` as "%lf" reads one: white space, an
// optional sign, digits with an optional point, an optional exponent. The
// forms "%lf" also takes (inf, nan, hexadecimal: any text beginning "0x")
// and values too large for a double are refused: false then. The text ends
// at the end of the view or at a NUL byte, whichever comes first, so that a
// line can be read where it stands in a file's text.
inline bool scan_number(std::string_view text, double& value) {
  return scan<false>(text, value, nullptr);
}
// The same, telling where the number ends.
inline bool scan_number(std::string_view text, double& value, const char*& end) {
  return scan<true>(text, value, &end);
}

// Writes the subscript suffix "_%i" of `value` at `out`, which has room for
// kSuffixSize characters; returns the number written.
inline constexpr size_t kSuffixSize = 12;
size_t format_index_suffix(char* out, int value);

// The suffixes of index values, each made the first time it is written
// and copied after that: a name is written once per term, and a value of
// its fastest index changes at every term.
struct SuffixTable {
  static constexpr int kLimit = 1 << 18;  // values kept, from 0
  // Of 16 bytes, so that a value's place is a shift away.
  struct alignas(16) Text {
    char text[kSuffixSize];
    uint8_t size;  // 0 until made
  };
  std::vector<Text> texts;
  int made_through = -1;  // every value from 0 to this one is made
  // Off in the plain mode: nothing is kept, and every suffix is formatted.
  bool keeps = true;
};

// The texts of the values from 0 to `high`, each made, for a loop that
// writes many of them; nullptr where the table does not keep them all.
// They stay where they are until a suffix is next made.
const SuffixTable::Text* made_suffixes(SuffixTable& table, int high);

// Writes the suffix of `value`, one of those texts, at `out` (room for
// kSuffixSize characters); returns its size.
[[gnu::always_inline]] inline size_t copy_suffix(const SuffixTable::Text* texts, char* out,
                                                 int value) {
  const SuffixTable::Text& made = texts[static_cast<unsigned>(value)];
  memcpy(out, made.text, kSuffixSize);
  return made.size;
}

// The suffix of a value not in the table yet, made and kept where the
// table takes it.
[[gnu::noinline]] size_t make_suffix(SuffixTable& table, char* out, int value);

// Writes the suffix of `value` at `out` (room for kSuffixSize characters);
// returns its size.
[[gnu::always_inline]] inline size_t write_suffix(SuffixTable& table, char* out, int value) {
  if (static_cast<size_t>(static_cast<unsigned>(value)) < table.texts.size() &&
      table.texts[static_cast<unsigned>(value)].size != 0) {
    return copy_suffix(table.texts.data(), out, value);
  }
  return make_suffix(table, out, value);
}

}  // namespace tarnflux
