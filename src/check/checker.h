// The observer of the translation that turns what the rules did into
// findings: a finding at one place of the text is kept once, with the
// number of times it was met, and the codes that a statement's comment
// `# check: ignore CODE[,CODE...]` names are not kept for that statement.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/observer.h"
#include "check/codes.h"

namespace tarnflux {

struct ModelTables;

// What the lp model holds, counted as the translation writes it, and where
// the constants got their values.
struct Summary {
  long rows = 0;
  long columns = 0;
  long integer_columns = 0;
  long terms = 0;
  long constants = 0;                                 // entries of the constants table
  std::vector<std::pair<std::string, long>> sources;  // values read from each source, in order
};

struct Finding {
  Code code;
  std::string file;
  long line = 0;
  long column = 0;  // 0 where it is not known
  std::string message;
  long count = 1;     // times met
  bool note = false;  // an explanation of the translation's own error
};

class Checker : public Observer {
 public:
  // Listens to the translation of `model`, whose model input is named
  // `model_file` in the findings; counts for the summary when `summarise`.
  Checker(const ModelTables& model, std::string model_file, bool summarise = false);

  // What can be told only once the translation has ended.
  void finish();

  // The counts of the run; complete after finish().
  Summary summary() const;

  // The findings in the order first met.
  const std::vector<Finding>& findings() const { return findings_; }

  void line_begins(size_t offset, long line) override;
  void statement_read(const char* text, bool has_keyword, int keyword) override;
  void expression_begin(const char* at) override;
  void expression_operand(double value) override;
  void expression_operator(char op) override;
  void expression_end(const char* at, double result) override;
  void number_cut(const char* at, const char* run_end) override;
  void made_integer(const char* at, double value, int result, IntegerUse use) override;
  void name_without_value(const char* at, std::string_view name) override;
  void construct_begin(const char* at, std::string_view keyword, char sign,
                       const double* factor) override;
  void construct_end(const char* at) override;
  void item_written(const char* at, ItemKind kind, std::string_view text, char before) override;
  void undeclared_variable(std::string_view base, size_t subscripts,
                           std::string_view flat) override;
  void int_written(const char* at) override;
  void statement_passed(const char* at, int section) override;
  void operator_read(const char* at) override;
  void operator_replaced(char was, char by) override;
  void number_written(double value) override;
  void brace_list(const char* first) override;
  void brace_value_repeated(const char* at) override;
  void brace_values_left(const char* at) override;
  void data_value(std::string_view file, long line, std::string_view text,
                  const char* end) override;
  void data_left(std::string_view file, long line) override;
  void statement_begin(int section) override;

 private:
  struct Place {
    std::string file;
    long line = 0;
    long column = 0;
  };
  // The physical line and column of `at` in the statement in hand; its
  // last line where `at` lies elsewhere.
  Place place_of(const char* at) const;
  void add(Code code, Place place, const std::string& message, bool note = false);
  void add_at(Code code, const char* at, const std::string& message) {
    add(code, place_of(at), message);
  }

  // The usual reading of one expression: products and quotients from the
  // left, then sums and differences from the left.
  struct Reading {
    const char* at;
    double total = 0;
    char add_op = '+';
    double term = 0;
    char mul_op = 0;
    bool divides_by_zero = false;
    int products = 0;  // '*' and '/' met
  };
  // A Sum or If open in the statement.
  struct Construct {
    const char* at;
    std::string_view keyword;
    char sign;
    bool factor;
    double factor_value;
    bool watched;       // a sign or factor waits before it, and none before an enclosing one
    long names_before;  // names written before it
    // A ForAll's: where its body's first item, operator or construct is,
    // which each of its combinations reads again.
    const char* first_event = nullptr;
  };

  // What a row of the constraints held, to tell a bound from a row.
  struct Row {
    Place first;  // of the first name
    long names = 0;
    bool label = false;
    bool relation = false;
    bool minus_after_relation = false;
    bool negative = false;  // its right side
  };
  void end_statement();
  void end_row();
  // An item, operator or construct at `at`: at the first one of a ForAll's
  // body again, the row of the combination before has ended.
  void body_event(const char* at);
  // The declared stems of subscripted names and their subscript counts,
  // gathered the first time a name is undeclared.
  void gather_stems();
  void explain_undeclared(const char* at);

  const ModelTables& model_;
  std::string model_file_;
  std::vector<std::pair<size_t, long>> lines_;  // where each physical line begins
  std::vector<Code> ignored_;                   // by the statement's comment
  std::vector<Reading> readings_;
  std::vector<Construct> constructs_;
  std::string last_text_;  // the item written last, when it was a name
  bool last_was_name_ = false;
  long names_written_ = 0;
  std::string watched_terms_;  // of the construct with a sign or factor before it
  long watched_shown_ = 0;
  const char* last_place_ = nullptr;  // of the item met last
  const char* last_operator_ = nullptr;
  const char* brace_first_ = nullptr;
  std::map<const char*, long> brace_repeats_;
  int section_ = 0;         // of the statement being expanded; 0 outside the model phase
  long statement_ = 0;      // statements expanded
  long objectives_ = 0;     // of them in max: and min:
  long int_statement_ = 0;  // the last statement that wrote `int`
  bool int_reported_ = false;
  bool relation_seen_ = false;  // in the statement
  Row row_;
  std::string undeclared_base_;  // the undeclared name whose item comes next
  std::string undeclared_flat_;
  size_t undeclared_subscripts_ = 0;
  bool undeclared_ = false;
  bool stems_gathered_ = false;
  // Each declared stem: its subscripts, and whether it is a constant's.
  using Stems = std::map<std::string, std::pair<size_t, bool>, std::less<>>;
  Stems stems_;
  std::string stem_chars_;  // every character of a declared stem
  // The declared stem one edit away from a stem, if any.
  Stems::const_iterator near_stem(std::string_view stem) const;
  std::map<std::string, Stems::const_iterator, std::less<>> near_stems_;  // found before
  // For the summary, when asked for.
  bool summarise_;
  std::set<std::string, std::less<>> columns_;
  std::set<std::string, std::less<>> integer_columns_;
  long rows_ = 0;
  long terms_ = 0;
  std::vector<std::pair<std::string, long>> sources_;
  std::vector<Finding> findings_;
  std::map<std::tuple<Code, std::string, long, long>, size_t> found_;
};

}  // namespace tarnflux
