// Sets of characters, and the blanks of the text by what they separate.
#pragma once

#include <array>
#include <string_view>

namespace tarnflux {

// A set of characters built from its literal. The terminator belongs to
// every set, so a scan that stops at a member also stops at the end.
class CharSet {
 public:
  constexpr explicit CharSet(std::string_view members) : member_{} {
    member_[0] = true;
    for (char c : members) member_[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool contains(char c) const { return member_[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> member_;
};

// The blanks between the words of a statement and before the number of a
// data line: '@' counts as one.
inline constexpr CharSet kBlanks{" \t\r\n@"};

// The blanks where '@' is text: those trimmed from the end of a physical
// line before its continuation mark is looked for, and those around the
// file name of an `input:` statement.
inline constexpr CharSet kPlainBlanks{" \t\r\n"};

// The white space that a number of a data line or a reply may have before
// it, as "%lf" skips it: the vertical tab and the form feed too.
inline constexpr CharSet kSpaceBeforeNumber{" \t\n\v\f\r"};

}  // namespace tarnflux
