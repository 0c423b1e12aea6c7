// Numbers as the model text, the data lines and the lp model write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// A number at the start of `text` as "%lf" reads one: white space, an
// optional sign, digits with an optional point, an optional exponent. The
// forms "%lf" also takes (inf, nan, hexadecimal: any text beginning "0x")
// and values too large for a double are refused: false then. The text ends
// at the end of the view or at a NUL byte, whichever comes first, so that a
// line can be read where it stands in a file's text.
bool scan_number(std::string_view text, double& value);
// The same, telling where the number ends.
bool scan_number(std::string_view text, double& value, const char*& end);

// Writes the subscript suffix "_%i" of `value` at `out`, which has room for
// kSuffixSize characters; returns the number written.
inline constexpr size_t kSuffixSize = 12;
size_t format_index_suffix(char* out, int value);

// The suffix of the value a subscript last had, kept for the names whose
// subscript keeps its value from one combination to the next.
struct SuffixMemo {
  int value = 0;
  bool seen = false;  // `value` was met before
  uint8_t size = 0;   // `text` holds its suffix
  char text[kSuffixSize];
};

// Writes the suffix of `value` at `out` (room for kSuffixSize characters);
// returns its size. A value met again is copied from the memo.
inline size_t write_suffix(SuffixMemo& memo, char* out, int value) {
  if (memo.seen && memo.value == value) {
    // Formatting into the memo and copying from it at once would stall on
    // the fresh stores; the memo is filled the second time and read after.
    if (memo.size == 0) memo.size = static_cast<uint8_t>(format_index_suffix(memo.text, value));
    memcpy(out, memo.text, kSuffixSize);
    return memo.size;
  }
  memo.value = value;
  memo.seen = true;
  memo.size = 0;
  return format_index_suffix(out, value);
}

}  // namespace tarnflux
