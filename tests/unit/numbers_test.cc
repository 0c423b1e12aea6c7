#include "base/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnflux;

namespace {

std::string fixed(double v) {
  char buffer[kFixedBufferSize];
  size_t n = format_fixed(v, buffer);
  return std::string(buffer, n);
}

// The reference: what the C library's "%f" writes.
std::string printf_fixed(double v) {
  char buffer[kFixedBufferSize + 16];
  int n = snprintf(buffer, sizeof buffer, "%f", v);
  return std::string(buffer, static_cast<size_t>(n));
}

// Compares many values and stops reporting after a few mismatches, so that a
// systematic fault does not flood the log.
void expect_like_printf(const std::vector<double>& values) {
  int mismatches = 0;
  for (double v : values) {
    std::string want = printf_fixed(v);
    std::string got = fixed(v);
    if (got == want) continue;
    ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<uint64_t>(v) << ": printf gives "
                  << want << ", format_fixed gives " << got;
    if (++mismatches == 5) return;
  }
}

double from_bits(uint64_t bits) { return std::bit_cast<double>(bits); }

TEST(FormatFixed, SpecialValuesLikePrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expect_like_printf({
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      -0.5,
      3.0,
      10.0,
      12.5,
      0.1,
      0.2,
      0.3,
      1.0 / 3,
      2.0 / 3,
      // Far beyond six decimals: zero, with or without its sign.
      1e-7,
      -1e-7,
      4.9e-7,
      5e-7,
      5.000001e-7,
      -5e-7,
      1e-300,
      // Carries through every digit.
      0.9999995,
      9.9999995,
      999999.9999995,
      0.0000015,
      1.0000005,
      123456.7890125,
      // Whole numbers either side of 32 bits and of each count of digits.
      9.0,
      99.0,
      100.0,
      999999999.0,
      1000000000.0,
      4294967295.0,
      4294967296.0,
      4294967297.0,
      -4294967295.0,
      -4294967296.0,
      // Large: every digit of the integer part is written.
      1e15,
      1e16,
      1e22,
      1e23,
      9007199254740992.0,
      9007199254740993.0,
      18446744073709551616.0,
      1e300,
      -1e300,
      DBL_MAX,
      -DBL_MAX,
      // Tiny and subnormal.
      DBL_MIN,
      -DBL_MIN,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      from_bits(0x000fffffffffffff),
      // Neither finite nor a number, with both signs and a payload.
      inf,
      -inf,
      nan,
      -nan,
      from_bits(0x7ff0000000000001),
      from_bits(0xfff8000000000123),
  });
}

// Exactly halfway between two six-decimal results: the odd multiples of
// 1/128 (0.0078125 and the like), also above large integer parts.
TEST(FormatFixed, HalfwayCasesLikePrintf) {
  std::vector<double> values;
  for (double base : {0.0, 1.0, 1000.0, 123456.0, 1099511627776.0}) {
    for (int m = 1; m < 256; m += 2) {
      values.push_back(base + m / 128.0);
      values.push_back(-(base + m / 128.0));
    }
  }
  expect_like_printf(values);
}

// A whole number's digits are counted from its bits: each count's first and
// last numbers, either sign, up to the largest that the whole way takes.
TEST(FormatFixed, WholeNumbersOfEveryLengthLikePrintf) {
  std::vector<double> values;
  double power = 1;
  for (int digits = 1; digits <= 16; ++digits, power *= 10) {
    for (double v : {power - 1, power, power + 1, 2 * power, 9 * power}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (double v : {4294967295.0, 4294967296.0, 4294967297.0, 1e15, 1e15 + 1}) {
    values.push_back(v);
    values.push_back(-v);
  }
  expect_like_printf(values);
}

TEST(FormatFixed, RandomValuesLikePrintf) {
  std::mt19937_64 random(20240601);
  std::vector<double> values;
  // Any bit pattern: mostly huge or tiny numbers, some NaNs.
  for (int n = 0; n < 10000; ++n) values.push_back(from_bits(random()));
  // Numbers of ordinary size, where the sixth decimal is decided.
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int n = 0; n < 20000; ++n) {
    double mantissa = static_cast<double>(random() >> 11) / 9007199254740992.0;
    double v = std::ldexp(mantissa, exponent(random));
    values.push_back(n % 2 == 0 ? v : -v);
  }
  // Next to the six-decimal grid, one unit in the last place either side,
  // up to the largest numbers that the rounding of products serves and past.
  for (int64_t top :
       {int64_t{1000000000000}, int64_t{3999999999999999}, int64_t{4100000000000000}}) {
    std::uniform_int_distribution<int64_t> micros(0, top);
    for (int n = 0; n < 10000; ++n) {
      double v = static_cast<double>(micros(random)) / 1e6 + 5e-7;
      values.push_back(std::nextafter(v, 0.0));
      values.push_back(std::nextafter(v, 1e300));
      values.push_back(-std::nextafter(v, 0.0));
    }
  }
  // Numbers of a data file: a few decimals each.
  for (int n = 0; n < 20000; ++n) {
    values.push_back(static_cast<double>(random() % 100000000) / 1000.0);
  }
  for (double v : {3999999999.9999995, 4e9, -4e9, 4000000000.0000005, 3999999999.999999}) {
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, 1e300));
  }
  expect_like_printf(values);
}

struct RunCase {
  std::string_view run;
  bool ok;
  double value;
};

TEST(ParseNumberRun, ReadsTheLongestDecimalBeginning) {
  const RunCase cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"42", true, 42},
      {"5.", true, 5},
      {".5", true, 0.5},
      {"2.25", true, 2.25},
      {"1.2.3", true, 1.2},
      {"12..5", true, 12},
      {"3.", true, 3},
      {".", false, 0},
      {"..5", false, 0},
      {"..", false, 0},
      {"", false, 0},
      // Long digit runs convert exactly, to the nearest double.
      {"999999999999999", true, 999999999999999.0},
      {"9007199254740993", true, 9007199254740992.0},
      {"12345678901234567890", true, 12345678901234567890.0},
      {"3.14159265358979323846264338327950288", true, 3.14159265358979323846264338327950288},
      {"0.100000000000000000000000000001", true, 0.1},
      {"0.000000000000000000000000000000000000000000001", true, 1e-45},
  };
  for (const RunCase& c : cases) {
    double value = -1;
    EXPECT_EQ(parse_number_run(c.run, value), c.ok) << c.run;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.run;
    }
  }
}

// A run is a piece of a longer text: nothing past its end is read.
TEST(ParseNumberRun, StopsAtTheEndOfTheView) {
  const std::string text = "1.259999999999999999999999";
  const struct {
    size_t length;
    double value;
  } cases[] = {{1, 1}, {2, 1}, {4, 1.25}, {text.size(), 1.26}};
  for (const auto& c : cases) {
    double value = -1;
    ASSERT_TRUE(parse_number_run(std::string_view(text).substr(0, c.length), value)) << c.length;
    EXPECT_EQ(value, c.value) << c.length;
  }
  double value = -1;
  ASSERT_TRUE(parse_number_run(std::string_view("1234567890123456789", 5), value));
  EXPECT_EQ(value, 12345);
}

TEST(IsPlainNumber, DigitsWithAtMostOnePoint) {
  const struct {
    std::string_view text;
    bool plain;
  } cases[] = {
      {"2", true},   {"2.5", true}, {".5", true},     {"5.", true},   {"0007", true},
      {".", false},  {"", false},   {"1.2.3", false}, {"1e5", false}, {"3x", false},
      {"-3", false}, {"+3", false}, {"..", false},    {"2 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_number(c.text), c.plain) << '"' << c.text << '"';
}

struct ScanCase {
  const char* text;
  bool ok;
  double value;
};

TEST(ScanNumber, AcceptsSignDigitsPointExponent) {
  const ScanCase cases[] = {
      {"10", true, 10},
      {"-3", true, -3},
      {"+4", true, 4},
      {".5", true, 0.5},
      {"-.5", true, -0.5},
      {"5.", true, 5},
      {"2.5e1", true, 25},
      {"1e3", true, 1000},
      {"1E-2", true, 0.01},
      {"+.5e+1", true, 5},
      {"007", true, 7},
      // White space before the number is passed over.
      {"  \t\n7", true, 7},
      {"\t-2.5", true, -2.5},
      // The number ends where its form ends; the rest is not looked at.
      {"10    first value", true, 10},
      {"3 4", true, 3},
      {"12abc", true, 12},
      {"1.5.5", true, 1.5},
      {"2.5e1x", true, 25},
      {"1e5.5", true, 1e5},
      {"1 e5", true, 1},
      // An exponent mark without digits is not part of the number.
      {"1e", true, 1},
      {"1e+", true, 1},
      {"1E-x", true, 1},
      {"0abc", true, 0},
      // Exact conversion, at the limits of the type too.
      {"3.14159265358979323846", true, 3.14159265358979323846},
      {"1.7976931348623157e308", true, DBL_MAX},
      {"1.7976931348623158e308", true, DBL_MAX},
      {"2.2250738585072014e-308", true, DBL_MIN},
      {"4.9406564584124654e-324", true, 4.9406564584124654e-324},
      // Too small to be told from zero: zero, as "%lf" reads it.
      {"1e-400", true, 0},
  };
  for (const ScanCase& c : cases) {
    double value = -1;
    EXPECT_TRUE(scan_number(c.text, value)) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

// Decimal texts of every shape read to the very double that strtod gives.
TEST(ScanNumber, RandomTextsLikeStrtod) {
  std::mt19937_64 random(20261224);
  int mismatches = 0;
  for (int n = 0; n < 100000 && mismatches < 5; ++n) {
    std::string text = n % 3 == 0 ? "-" : n % 3 == 1 ? "+" : "";
    int before = static_cast<int>(random() % 25);
    int after = static_cast<int>(random() % 25);
    for (int k = 0; k < before; ++k) text += static_cast<char>('0' + random() % 10);
    if (after > 0 || before == 0) text += '.';
    for (int k = 0; k < after || (before == 0 && k == 0); ++k)
      text += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) {
      text += 'e';
      text.append(std::to_string(static_cast<int>(random() % 700) - 350));
    }
    double want = strtod(text.c_str(), nullptr);
    double got = 0;
    bool read = scan_number(text.c_str(), got);
    if (std::isinf(want)) {
      if (read) ++mismatches, ADD_FAILURE() << text << " is read although it overflows";
    } else if (!read || std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want)) {
      ++mismatches;
      ADD_FAILURE() << text << ": strtod gives " << want << ", scan_number " << got;
    }
  }
}

// Short decimals, as data files mostly hold, read to the very double that
// strtod gives, up to and past 15 digits and 22 after the point.
TEST(ScanNumber, ShortDecimalsLikeStrtod) {
  std::mt19937_64 random(20261225);
  int mismatches = 0;
  for (int n = 0; n < 200000 && mismatches < 5; ++n) {
    int count = 1 + static_cast<int>(random() % 17);
    int after = static_cast<int>(random() % 25);
    if (after > count) after = count;
    std::string text = n % 2 == 0 ? "" : "-";
    for (int k = 0; k < count; ++k) {
      if (k == count - after) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (after == 0 && n % 5 == 0) text += '.';
    double want = strtod(text.c_str(), nullptr);
    double got = 0;
    if (!scan_number(text.c_str(), got) ||
        std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want)) {
      ++mismatches;
      ADD_FAILURE() << text << ": strtod gives " << want << ", scan_number " << got;
    }
  }
}

// A short decimal is read without the full reading; what follows it
// decides whether its digits alone are the number. The end of the view
// bounds it, though the text goes on; a NUL byte ends it too.
TEST(ScanNumber, EndsWhereTheShortDecimalEnds) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;
    double value;
    size_t length;  // of the number read
  } cases[] = {
      {"7", 7, 1},
      {"-12", -12, 3},
      {"+12 ", 12, 3},
      {"12 5", 12, 2},
      {"12\r", 12, 2},
      {"12\0"
       "5"sv,
       12, 2},
      {"25"sv.substr(0, 1), 2, 1},
      {"2.5"sv.substr(0, 1), 2, 1},
      {"123456789012345", 123456789012345, 15},
      {"1234567890123456"sv.substr(0, 15), 123456789012345, 15},
      {"123456789012345 6", 123456789012345, 15},
      {"1234567890123456", 1234567890123456, 16},
      {"12345678901234567", 12345678901234568.0, 17},
      {"12.5", 12.5, 4},
      {"12.", 12, 3},
      {".5", 0.5, 2},
      {"-.25", -0.25, 4},
      {"1.5.5", 1.5, 3},
      {"1234567890.12345", 1234567890.12345, 16},
      {"1234567890.123456", 1234567890.123456, 17},
      {"0.000000000000001", 1e-15, 17},
      {"5.e3", 5000, 4},
      {"3e2", 300, 3},
      {"3e", 3, 1},
      {"3E+", 3, 1},
      {"5x", 5, 1},
      {"5:", 5, 1},  // the code after the digit 9
      {"00x1", 0, 2},
  };
  for (const auto& c : cases) {
    double value = -1;
    double same = -1;
    const char* end = nullptr;
    ASSERT_TRUE(scan_number(c.text, value, end)) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<size_t>(end - c.text.data()), c.length) << '"' << c.text << '"';
    ASSERT_TRUE(scan_number(c.text, same)) << '"' << c.text << '"';
    EXPECT_EQ(same, c.value) << '"' << c.text << '"';
  }
}

TEST(ScanNumber, KeepsTheSignOfZero) {
  double value = 1;
  ASSERT_TRUE(scan_number("-0", value));
  EXPECT_TRUE(std::signbit(value));
  ASSERT_TRUE(scan_number("0.0", value));
  EXPECT_FALSE(std::signbit(value));
}

TEST(ScanNumber, RefusesWhatIsNoDecimalNumber) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {
      "",
      "   ",
      // A NUL byte ends the text, even among the blanks before a number.
      " \0 5"sv,
      "abc",
      "x25",
      "-",
      "+",
      ".",
      "-.",
      "+-1",
      "--1",
      "e5",
      ".e5",
      "@5",
      // What a library conversion would take but the model language does not.
      "inf",
      "INF",
      "-inf",
      "+Inf",
      "infinity",
      "nan",
      "NaN",
      "-nan",
      "nan(1)",
      "0x",
      "0x10",
      "0X10",
      "0x1p3",
      "-0x10",
      "0x.8",
      // Too large for a double: these would become infinite.
      "1e400",
      "-1e400",
      "1.8e308",
      "1.7976931348623159e308",
  };
  for (std::string_view text : cases) {
    double value = 0;
    EXPECT_FALSE(scan_number(text, value)) << '"' << text << '"';
  }
}

}  // namespace

// A memo writes what "_%d" writes whatever the values do: stay, step up by
// one (across a 9 and a new digit, and up to zero from below), jump, go down,
// cross the ends of the int range.
TEST(WriteSuffix, EveryValueLikePrintf) {
  const std::vector<std::vector<int>> runs = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {7, 7, 8, 8, 9, 9, 10, 10, 11},
      {98, 99, 100, 101, 100, 99},
      {-3, -2, -1, 0, 1, 2},
      {0, 0, 1, 1, 0, -1, -1, 0},
      {5, 1, 2, 1000, 1001, 19, 20, 21},
      {std::numeric_limits<int>::max() - 2, std::numeric_limits<int>::max() - 1,
       std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
       std::numeric_limits<int>::min() + 1},
  };
  // One table for every run: a value made once is copied after, and the
  // table grows past its first sizes and stops at its limit.
  SuffixTable table;
  for (const std::vector<int>& run : runs) {
    for (int value : run) {
      char out[kSuffixSize];
      size_t n = write_suffix(table, out, value);
      char want[32];
      int size = snprintf(want, sizeof want, "_%d", value);
      EXPECT_EQ(std::string(out, n), std::string(want, static_cast<size_t>(size)))
          << "value " << value;
    }
  }
  for (int value : {63, 64, 65, 200, SuffixTable::kLimit - 1, SuffixTable::kLimit, 64, 200}) {
    char out[kSuffixSize];
    char want[32];
    int size = snprintf(want, sizeof want, "_%d", value);
    EXPECT_EQ(std::string(out, write_suffix(table, out, value)),
              std::string(want, static_cast<size_t>(size)));
  }
  EXPECT_EQ(table.texts.size(), static_cast<size_t>(SuffixTable::kLimit));
}

// Each value met first in a fresh table, then copied from it: where the
// table starts, grows to a size that is the value itself, ends, and the
// values it never keeps. The longest suffix it keeps is copied whole.
TEST(WriteSuffix, AFreshTableAtItsEdges) {
  const std::vector<std::vector<int>> runs = {
      {0},
      {64},
      {63, 64},
      {64, 128},
      {SuffixTable::kLimit - 1},
      {100000, 99999},
      {SuffixTable::kLimit},
      {-1, -100000},
  };
  for (const std::vector<int>& run : runs) {
    SuffixTable table;
    for (int pass = 0; pass < 2; ++pass) {
      for (int value : run) {
        char out[kSuffixSize];
        memset(out, '?', sizeof out);  // nothing of the last pass left to pass for a copy
        size_t n = write_suffix(table, out, value);
        char want[32];
        int size = snprintf(want, sizeof want, "_%d", value);
        EXPECT_EQ(std::string(out, n), std::string(want, static_cast<size_t>(size)))
            << "value " << value << ", pass " << pass;
      }
    }
  }
}

// The texts a loop takes at once: every value up to the one asked for is
// made, whatever the table held before (nothing, some values, the same
// range); none where the table keeps nothing or the value is beyond it.
TEST(MadeSuffixes, EveryValueUpToTheHighest) {
  struct Case {
    std::vector<int> before;  // written first, one by one
    int high;
    bool made;
  };
  const Case cases[] = {
      {{}, 0, true},
      {{}, 182, true},
      {{5, 100, 63}, 64, true},
      {{300}, 70, true},
      {{}, SuffixTable::kLimit - 1, true},
      {{}, SuffixTable::kLimit, false},
  };
  for (const Case& c : cases) {
    SuffixTable table;
    char out[kSuffixSize];
    for (int value : c.before) write_suffix(table, out, value);
    for (int pass = 0; pass < 2; ++pass) {
      const SuffixTable::Text* texts = made_suffixes(table, c.high);
      ASSERT_EQ(texts != nullptr, c.made) << "high " << c.high;
      if (texts == nullptr) continue;
      for (int value = 0; value <= c.high; ++value) {
        char want[32];
        int size = snprintf(want, sizeof want, "_%d", value);
        ASSERT_EQ(std::string(out, copy_suffix(texts, out, value)),
                  std::string(want, static_cast<size_t>(size)))
            << "value " << value << ", high " << c.high << ", pass " << pass;
      }
    }
  }
  SuffixTable plain;
  plain.keeps = false;
  EXPECT_EQ(made_suffixes(plain, 10), nullptr);
}
