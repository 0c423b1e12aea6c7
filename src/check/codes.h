// The one table of the checker's codes: each names one pitfall, with what
// the translation does there and what to write instead.
#pragma once

#include <optional>
#include <string_view>

namespace tarnflux {

// ORDER: as kCodes lists them.
enum class Code {
  // A minus before a Sum that writes a + b gives -a + b, not -a - b.
  kSignBeforeSum,
  // 8/4/2 is worked out as 8/(4/2) = 4, where the usual reading from the left gives 1.
  kDivisionChain,
  // 1e5 is read as 1, and 1.2.3 as 1.2.
  kNumberCut,
  kRoundedIndex,
  // A condition of 0.4 or -3 counts as false, though neither is 0.
  kRoundedCondition,
  kNoUnaryMinus,
  // The items x and y side by side come out as the single name xy.
  kGluedItems,
  kReplacedOperator,
  // 1.23456789 is written as 1.234568, and 0.0000004 as 0.000000.
  kLostDigits,
  // The values 1 and 2 for four entries give 1, 2, 2, 2.
  kBraceTooFew,
  kBraceTooMany,
  kDataExtraText,
  kDataLeft,
  // Here subscripts are given but lead to no declared entry; kMissingSubscripts is for a declared
  // name that stands without them.
  kMissingEntry,
  kMissingSubscripts,
  kNearName,
  kPassedOver,
  kKeywordLookAlike,
  kKeywordGlued,
  kRelationInObjective,
  kObjectiveSplit,
  kCoefficientAfter,
  kIntBeforeRows,
  kSectionWord,
  // The row x >= -5 without a label moves the lower bound of x from 0 to -5 instead of adding a
  // constraint.
  kRowIsBound,
};

// One row of kCodes. The views point at string literals, which last for the whole run, so an entry
// can be copied or referred to freely.
struct CodeInfo {
  // Must equal the row's own position in kCodes; code_info() asserts it.
  Code code;
  // Must be unique, since find_code() returns the first row that matches. The report prints it in
  // both formats, so a changed name also changes what readers of the report see.
  std::string_view name;     // the word in brackets after each finding
  std::string_view does;     // what the translation does
  std::string_view instead;  // what to write instead
};

// The row at position n must describe the enumerator with value n, because code_info() uses the
// value as an index and does not search. A new code therefore goes at the same place in the enum
// and here. A row out of order trips the assert in a debug build; with NDEBUG the finding would
// silently get another code's name and advice.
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
    {Code::kMissingEntry, "missing-entry",
     "a subscripted name that names no declared entry is written as a variable",
     "keep the subscripts within the declared ranges"},
    {Code::kMissingSubscripts, "missing-subscripts",
     "a declared name without its subscripts is written as a variable", "give its subscripts"},
    {Code::kNearName, "near-name",
     "a name one edit away from a declared one is written as a new variable",
     "write the declared name"},
    {Code::kPassedOver, "passed-over",
     "a declaration after the objective, or a constraint before it, is passed over",
     "keep the order: declarations, objective, constraints"},
    {Code::kKeywordLookAlike, "keyword-look-alike",
     "a word that looks like a keyword is no keyword: the statement stays in the section before",
     "write the keyword exactly: const: index: var: max: min: s.t. input:"},
    {Code::kKeywordGlued, "keyword-glued", "a keyword glued to what follows is no keyword",
     "write a blank after the keyword"},
    {Code::kRelationInObjective, "relation-in-objective",
     "a relation in an objective statement, which lp_solve refuses",
     "begin the constraints with s.t."},
    {Code::kObjectiveSplit, "objective-split",
     "each statement of max: or min: is an objective of its own, and lp_solve refuses two",
     "join the lines of one objective with '\\'"},
    {Code::kCoefficientAfter, "coefficient-after",
     "a coefficient after its variable is copied as it stands, and lp_solve refuses it",
     "write the number first: 3 x"},
    {Code::kIntBeforeRows, "int-before-rows",
     "lp_solve refuses a constraint after an int statement", "put every int statement last"},
    {Code::kSectionWord, "section-word",
     "an lp section word of another reader (bin, free, sec, sin, integer) is glued into a name",
     "declare integers with int; give bounds as rows"},
    {Code::kRowIsBound, "row-is-bound",
     "lp_solve takes a row of one variable without a label as its bound, so a negative right "
     "side lets the variable go below 0",
     "give the row a label"},
};

// Takes constant time. `code` must be one of the enumerators, as its value becomes the index with
// no range check. The reference is to the table itself and stays valid for the whole run.
const CodeInfo& code_info(Code code);

// The code named `name`, if there is one.
std::optional<Code> find_code(std::string_view name);

}  // namespace tarnflux
