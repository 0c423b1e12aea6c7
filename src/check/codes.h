// The one table of the checker's codes: each names one pitfall, with what
// the translation does there and what to write instead.
#pragma once

#include <optional>
#include <string_view>

namespace tarnflux {

// ORDER: as kCodes lists them.
enum class Code {
  kSignBeforeSum,
  kDivisionChain,
  kNumberCut,
  kRoundedIndex,
  kRoundedCondition,
  kNoUnaryMinus,
  kGluedItems,
  kReplacedOperator,
  kLostDigits,
  kBraceTooFew,
  kBraceTooMany,
  kDataExtraText,
  kDataLeft,
};

struct CodeInfo {
  Code code;
  std::string_view name;     // the word in brackets after each finding
  std::string_view does;     // what the translation does
  std::string_view instead;  // what to write instead
};

inline constexpr CodeInfo kCodes[] = {
    {Code::kSignBeforeSum, "sign-before-sum",
     "a sign or factor before a Sum or If reaches only the first term it writes",
     "move the sign or factor inside the body"},
    {Code::kDivisionChain, "division-chain",
     "a leading run of '*' and '/' combines its first number with the value of the rest",
     "put the part to be worked out first in parentheses"},
    {Code::kNumberCut, "number-cut",
     "a number of the model is read up to an exponent or a second point", "write the digits out"},
    {Code::kRoundedIndex, "rounded-index",
     "a subscript that is not a whole number from 0 up is rounded to one",
     "make the subscript a whole number"},
    {Code::kRoundedCondition, "rounded-condition",
     "an If condition is rounded, and one below 0.5 (negative ones too) counts as false",
     "write a condition that is 0 or 1, or never negative"},
    {Code::kNoUnaryMinus, "no-unary-minus",
     "a minus sign cannot begin a number or a name in an expression", "write a difference: 0-5"},
    {Code::kGluedItems, "glued-items",
     "two items side by side with no operator are written as one name or number",
     "write an operator between them"},
    {Code::kReplacedOperator, "replaced-operator",
     "a relation followed by another operator is replaced by it", "write one relation"},
    {Code::kLostDigits, "lost-digits",
     "a computed number is written with six decimals and loses what lies beyond them",
     "scale the data, or write the number in the row as it stands"},
    {Code::kBraceTooFew, "brace-too-few",
     "a brace list with fewer values than entries gives its last value to the rest",
     "give one value per entry"},
    {Code::kBraceTooMany, "brace-too-many",
     "values of a brace list beyond its entries are passed over", "give one value per entry"},
    {Code::kDataExtraText, "data-extra-text",
     "a data line or reply is read up to the end of its number; the rest is passed over",
     "write one plain number a line"},
    {Code::kDataLeft, "data-left", "values left in a data file at the end are never read",
     "give the file as many values as the model reads"},
};

const CodeInfo& code_info(Code code);

// The code named `name`, if there is one.
std::optional<Code> find_code(std::string_view name);

}  // namespace tarnflux
