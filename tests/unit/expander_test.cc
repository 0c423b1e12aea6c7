// Statements that make the expansion fail: the one message, where it is
// printed, what reached the lp model before it, and the status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_in_process.h"

using namespace tarnflux;

namespace {

// Lines 1-4 of every model; the `s.t.` and the failing statement follow.
const std::string kHead = "index: i = 1:3\nvar: x\nvar: y[i]\nmax: x;\n";

struct Row {
  const char* statement;  // on line 6, after a line "s.t."
  std::string out;
  std::string err;
};

TEST(ExpanderFailures, ReportOnceAndKeepWhatWasWritten) {
  const std::string at = "tarnflux:(null):6: ";
  const std::vector<Row> rows = {
      // Brackets of the constructs.
      {"y[1] + Sum [i]; y[i]) > 0", "max: x;\ny_1",
       at + "y[1] + Sum [i]; y[i]) > 0: expected '('\n"},
      {"y[1] + Sum(i; y[i]) < 1", "max: x;\ny_1", at + "y[1] + Sum(i; y[i]: expected '['\n"},
      {"Sum([i] y[i]) < 1", "max: x", at + "Sum([i] y[i]: expected ';'\n"},
      {"x + If(1 y[1]) > 0", "max: x;\nx", at + "x + If(1 y[1]: expected ';'\n"},
      {"x + If y[1]", "max: x;\nx", at + "x + If y[1]: expected '('\n"},
      {"ForAll([i]; y[i] Sum x[i,1])", "max: x;\ny_1", at + " y[i] Sum x[i,1]: expected '('\n"},
      {"Sum([i]; y[i] + If(i y[i]))", "max: x;\ny_1", at + " y[i] + If(i y[i]: expected ';'\n"},
      {"Sum([i]; y[i] > 0", "max: x", at + "near ([i]; y[i] > 0: missing closing bracket\n"},
      {"x + (1 + 2 > 0", "max: x;\nx", at + "near (1 + 2 > 0: missing closing bracket\n"},
      // Failures of the evaluator, names and index lists, passed up.
      {"y[i] > 0", "max: x", at + "cannot evaluate symbol i\n"},
      {"(q) x > 0", "max: x", at + "unexpected end of expression near q\n"},
      {"x + (.) > 0", "max: x;\nx", at + "\".\" is not a number\n"},
      {"x + y[1", "max: x;\nx", at + "near y[1: expected an index or ']' \n"},
      {"Sum([q]; y[q]) > 0", "max: x", at + "undeclared index in function near q\n"},
      {"Sum([i = 1:2 3]; y[i]) > 0", "max: x", at + "expected ',' after i = 1:2 3\n"},
      {"(1/0) + (q) > 0", "max: x;\n0.000000",
       at + "an attempt to divide by zero: 1.000000/0.000000" + at +
           "unexpected end of expression near q\n"},
      // A later combination fails: nothing more of the statement is expanded.
      {"ForAll([i]; y[i] < If(i - 1; (q))) + x", "max: x;\ny_1;\ny_2",
       at + "unexpected end of expression near q\n"},
      // Characters that no step handles.
      {"x + y[1]) < 2", "max: x;\nx+\ny_1", at + "unexpected ')' near ) < 2\n"},
      {"x ] 2", "max: x;\nx", at + "unexpected ']' near ] 2\n"},
      {"{x} > 0", "max: x", at + "unexpected '{' near {x} > 0\n"},
      {"x } 0", "max: x;\nx", at + "unexpected '}' near } 0\n"},
      {"x^2 < 4", "max: x;\nx", at + "unexpected '^' near ^2 < 4\n"},
      {"Sum([i]; y[i]^2) < 4", "max: x;\ny_1", at + "unexpected '^' near ^2\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statement);
    Outcome o = translate(kHead + "s.t.\n" + row.statement + "\ny[1] > 0;\n");
    EXPECT_EQ(o.out, row.out);
    EXPECT_EQ(o.err, row.err);
    EXPECT_EQ(o.status, 1);
  }
}

TEST(ExpanderFailures, BracketMessagesShowTheTextAfterTheKeyword) {
  // On the keyword's own line the text starts with the blank after `s.t.`.
  Outcome o = translate(kHead + "s.t. If y[1] > 0\n");
  EXPECT_EQ(o.out, "max: x");
  EXPECT_EQ(o.err, "tarnflux:(null):5:  If y[1] > 0: expected '('\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace
