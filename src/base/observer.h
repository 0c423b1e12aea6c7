// What the translation can tell a listener about the rules it applies: each
// hook is called at the one place where its rule is applied, on the path that
// reads the text, and only when a listener is present. tarnflux has none;
// the checker listens and turns the events into findings. Places are
// pointers into the statement buffer, unless a hook says otherwise.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnflux {

// What a value was made into an integer for.
enum class IntegerUse { kSubscript, kRangeBound, kCondition };

// What an item handed to the term writer was.
enum class ItemKind { kName, kNumber };

struct Observer {
  virtual ~Observer() = default;

  // The line reader: a physical line numbered `line` of the model input
  // begins at `offset` of the statement buffer.
  virtual void line_begins(size_t /*offset*/, long /*line*/) {}
  // The statement reader: the buffer holds a new statement from `text` (its
  // first word), opening with a section keyword (its code) or not.
  virtual void statement_read(const char* /*text*/, bool /*has_keyword*/, int /*keyword*/) {}

  // The evaluator: an expression from `at` begins; its operands and
  // operators in the order read; its value as folded. An expression left
  // by a failure has no end.
  virtual void expression_begin(const char* /*at*/) {}
  virtual void expression_operand(double /*value*/) {}
  virtual void expression_operator(char /*op*/) {}
  virtual void expression_end(const char* /*at*/, double /*result*/) {}
  // A run of number characters from `at` to `run_end` read only in part:
  // a second point ends its value, or an exponent follows that is no part
  // of it.
  virtual void number_cut(const char* /*at*/, const char* /*run_end*/) {}
  // A value made into the integer `result` that differs from it; `at` is
  // its text, or null where the text is not in the statement buffer.
  virtual void made_integer(const char* /*at*/, double /*value*/, int /*result*/, IntegerUse) {}
  // A name at `at` that has no value fails the expression.
  virtual void name_without_value(const char* /*at*/, std::string_view /*name*/) {}

  // The expander: the Sum, ForAll or If `keyword` begins, its text from `at`,
  // while a '-', '*' or '/' (`sign`, else 0) or a number (`factor`, else
  // null) waits before it; it ends.
  virtual void construct_begin(const char* /*at*/, std::string_view /*keyword*/, char /*sign*/,
                               const double* /*factor*/) {}
  virtual void construct_end(const char* /*at*/) {}
  // An item goes to the term writer; `before` is what waits between it and
  // what was written last: an operator, 'n' for a number, 0 for nothing.
  virtual void item_written(const char* /*at*/, ItemKind, std::string_view /*text*/,
                            char /*before*/) {}
  // A name that is no constant, no index and no declared variable goes to
  // the term writer as a variable: `base` with `subscripts` subscripts,
  // `flat` in full. The item_written of it follows.
  virtual void undeclared_variable(std::string_view /*base*/, size_t /*subscripts*/,
                                   std::string_view /*flat*/) {}
  // `int` goes to the term writer; `at` is just past the keyword.
  virtual void int_written(const char* /*at*/) {}
  // An operator of the statement read at `at`.
  virtual void operator_read(const char* /*at*/) {}

  // The term writer: an operator that nothing was written after is replaced.
  virtual void operator_replaced(char /*was*/, char /*by*/) {}
  // A computed number goes into the lp model in "%f" form.
  virtual void number_written(double /*value*/) {}

  // The declarations: a brace list whose first value is at `first`; the
  // value at `at` serves one more entry, the list being used up; values at
  // `at` that no entry took.
  virtual void brace_list(const char* /*first*/) {}
  virtual void brace_value_repeated(const char* /*at*/) {}
  virtual void brace_values_left(const char* /*at*/) {}

  // Data input: the value read from `text` (a line of `file`, numbered
  // `line`, or a reply when `file` is empty) ends at `end`. The text runs up
  // to the line end or the first NUL byte, and no terminator need follow
  // it: a scan of it is bounded by its size.
  virtual void data_value(std::string_view /*file*/, long /*line*/, std::string_view /*text*/,
                          const char* /*end*/) {}

  // Data input: the data file `file` holds values from line `line` on that
  // nothing read.
  virtual void data_left(std::string_view /*file*/, long /*line*/) {}

  // The model phase: a statement of an objective or constraint section is
  // to be expanded.
  virtual void statement_begin(int /*section*/) {}
  // Either phase: the statement with text from `at` in `section` is passed
  // over (a declaration after the objective, a constraint before it).
  virtual void statement_passed(const char* /*at*/, int /*section*/) {}
};

}  // namespace tarnflux
