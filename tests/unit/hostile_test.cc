// Hostile input: characters that no step of the expander handles, empty and
// missing pieces of a model, and inputs that the fuzzer found to hang the
// program. Each must end with a clear message (or none) and status 0 or 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_in_process.h"

using namespace tarnflux;

namespace {

struct Row {
  std::string model;  // read from standard input
  std::string out;
  std::string err;
  int status;
};

void expect_rows(const std::vector<Row>& rows, const std::vector<std::string>& args = {}) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    Outcome o = run_in_process(args, row.model);
    EXPECT_EQ(o.out, row.out);
    EXPECT_EQ(o.err, row.err);
    EXPECT_EQ(o.status, row.status);
  }
}

TEST(HostileInput, StrayCharactersEndTheRunWhereverTheyStand) {
  const std::string head = "index: i = 1:2\nvar: x\nvar: y[i]\nmax: ";
  const std::string at = "tarnflux:(null):4: ";
  std::vector<Row> rows;
  for (char c : std::string(")]{}^")) {
    const std::string rest = std::string(1, c) + " x";
    const std::string message = at + "unexpected '" + c + "' near " + rest + "\n";
    // First thing of an objective: only the prefix has been written.
    rows.push_back({head + rest + "\n", "max: ", message, 1});
    // Right after a construct: its last separator stays held back.
    rows.push_back({head + "Sum([i]; y[i]) " + rest + "\n", "max: y_1+\ny_2", message, 1});
  }
  expect_rows(rows);
}

TEST(HostileInput, CommasAreOperatorsThatGiveWayLikeAnyOther) {
  const std::string head = "index: i = 1:2\nvar: x\nvar: y[i]\nmax: ";
  expect_rows({
      {head + ", x\n", "max: ,x;\n", "", 0},
      {head + "x,,y[1]\n", "max: x,y_1;\n", "", 0},
      {head + "x, + y[1]\n", "max: x+\ny_1;\n", "", 0},
      // The ',' left by each body is replaced by the separator, and the
      // last separator by the statement's ';'.
      {head + "Sum([i]; y[i],)\n", "max: y_1+\ny_2;\n", "", 0},
  });
}

TEST(HostileInput, EmptyAndMissingPieces) {
  const std::string at = "tarnflux:(null):1: ";
  expect_rows({
      {"", "", "", 0},
      {"\n\n# only comments\n;\n", "", "", 0},
      // Keywords alone only switch sections; no objective, nothing written.
      {"const:\nindex:\ndata:\nvar:\ninput:\nmax:\ns.t.\nmin:\n", "", "", 0},
      {"var: x\ns.t. x < 1\n", "", "tarnflux:(null):3: no max: or min: statement\n", 1},
      {"max:\n# nothing follows\n", "", "", 0},
      {"var: x\nmax: x\ns.t.\n\nmin:\n", "max: x;\n", "", 0},
      {"debug:\n", "Indexes:\nConstants:\nVariables:\n", "", 1},
      // Empty brackets and braces where something is needed.
      {"max: ()\n", "max: ", at + "unexpected end of expression near \n", 1},
      {"max: Sum([]; x)\n", "max: ", at + "undeclared index in function near \n", 1},
      {"max: If(; x)\n", "max: ", at + "cannot evaluate symbol \n", 1},
      {"const: c[1:2] = {}\n", "", at + "unexpected end of expression near \n", 1},
      {"const: c[]\n", "", at + "expected index near \n", 1},
      // The model takes all of standard input: the value of a is missing.
      {"const: a\nmax: a x\n", "", "tarnflux:(null):1: (null): data input error\n", 1},
  });
}

TEST(HostileInput, EmptyNameWithAValueCannotStandForASubscript) {
  // A constant or index may have the empty name; reading it takes no
  // character, so a subscript list made of it must not be read forever.
  expect_rows({
      {"const: = 5\nmax: x[<] + y;\n",
       "max: ", "tarnflux:(null):2: near x[<] + y;: expected an index or ']' \n", 1},
      {"const: = 5\nmax: x[2 <];\n",
       "max: ", "tarnflux:(null):2: near x[2 <];: expected an index or ']' \n", 1},
      {"max: Sum([ = 1:1]; x[<]);\n",
       "max: ", "tarnflux:(null):1: near x[<]: expected an index or ']' \n", 1},
      // Where it is not read in a subscript, the empty name is harmless.
      {"const: = 5\nvar: x\nmax: x[] + (2);\n", "max: x+\n2.000000;\n", "", 0},
  });
}

}  // namespace

std::string repeated(const std::string& piece, size_t n) {
  std::string text;
  text.reserve(piece.size() * n);
  for (size_t k = 0; k < n; ++k) text += piece;
  return text;
}

// Each nested form at the deepest level a statement may hold runs to its
// end on the run's stack, also where an outer range of two replays every
// body inside it, the deepest path of the expander; one level more is
// refused when the statement is read, before any of it is evaluated or
// written (the ';' held back after the objective stays back).
TEST(HostileInput, NestingIsRefusedPastTenThousandLevels) {
  struct Form {
    const char* what;
    std::string around, open, inner, close, after;  // around the levels: `around`, `after`
    size_t levels_at_limit;  // the innermost bracket then stands at depth 10000
    std::string out;         // of `max: x;` and then the form at the limit
  };
  const std::vector<Form> forms = {
      {"parentheses", "", "(", "2", ")", "", 10000, "max: x;\n2.000000;\n"},
      {"If bodies", "", "If(1;", "x", ")", "", 10000, "max: x;\nx;\n"},
      {"Sum bodies", "", "Sum([i];", "x", ")", "", 9999, "max: x;\nx;\n"},
      {"subscripts", "", "a[", "1", "]", "", 10000, "max: x;\n1.000000;\n"},
      {"Sum bodies replayed", "Sum([q = 1:2];", "Sum([i];", "x", ")", ")", 9998,
       "max: x;\nx+\nx;\n"},
      {"ForAll bodies replayed", "ForAll([q = 1:2];", "ForAll([i];", "x > 0", ")", ")", 9998,
       "max: x;\nx>0;\nx>0;\n"},
      {"If bodies replayed", "Sum([q = 1:2];", "If(1;", "x", ")", ")", 9999, "max: x;\nx+\nx;\n"},
      {"two-index Sum bodies replayed", "Sum([q = 1:2, r = 1:1];", "Sum([k = 1:1, l = 1:1];", "x",
       ")", ")", 9998, "max: x;\nx+\nx;\n"},
      {"a range replayed", "Sum([q = 1:2]; Sum([k = 1:", "(", "1", ")", "]; x))", 9997,
       "max: x;\nx+\nx;\n"},
  };
  const std::string head = "index: i = 1:1\nconst: a[i] = {1}\nvar: x\nmax: x;\ns.t. ";
  for (const Form& f : forms) {
    SCOPED_TRACE(f.what);
    for (size_t levels : {f.levels_at_limit, f.levels_at_limit + 1}) {
      std::string model = head + f.around + repeated(f.open, levels) + f.inner +
                          repeated(f.close, levels) + f.after + "\n";
      Outcome o = translate(model);
      if (levels == f.levels_at_limit) {
        EXPECT_EQ(o.out, f.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
      } else {
        EXPECT_EQ(o.out, "max: x");
        EXPECT_EQ(o.err, "tarnflux:(null):5: too deeply nested\n");
        EXPECT_EQ(o.status, 1);
      }
    }
  }
  // Closing brackets never take the depth below zero, and it is counted
  // over the whole logical line, comments included.
  Outcome o = translate("var: x\nmax: x" + repeated(")", 50) + " # " + repeated("[", 10001) + "\n");
  EXPECT_EQ(o.err, "tarnflux:(null):2: too deeply nested\n");
  EXPECT_EQ(o.status, 1);
}

size_t count_of(const std::string& text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// Under the fuzzer's budget the text that bodies and ranges read costs
// steps as combinations do, weighed by the depth of its parenthesised
// values: a deep body or range spends it in a few combinations, also as
// the body of a Sum that a record replays, a body replayed deep inside a
// Sum of two still runs to its end, and a small body takes as many
// combinations as the steps allow. Both modes stop at the same combination
// under every budget.
TEST(HostileInput, ABudgetOfTextLetsALongInputSpendItOnOneDeepConstruct) {
  const std::string deep = repeated("(", 500) + "1" + repeated(")", 500);
  struct Case {
    const char* what;
    std::string model;
    int64_t steps, text_per_step;
    size_t terms;  // the x written after `max:`
  };
  const std::vector<Case> cases = {
      {"a small body", "var: x\nmax: Sum([k = 1:1000]; x);\n", 100, 512, 101},
      {"a deep range, text free", "var: x\nmax: Sum([q = 1:1000]; Sum([k = 1:" + deep + "]; x));\n",
       100, 0, 51},
      {"a deep range", "var: x\nmax: Sum([q = 1:1000]; Sum([k = 1:" + deep + "]; x));\n", 100, 512,
       1},
      {"a deep body", "var: x\nmax: Sum([q = 1:1000]; x + " + deep + ");\n", 100, 512, 1},
      {"a deep body replayed",
       "index: i = 1:1\nvar: x\nmax: Sum([q = 1:2]; " + repeated("Sum([i]; ", 600) + "x" +
           repeated(")", 601) + ";\n",
       20000, 512, 2},
      {"a deep body in a Sum replayed",
       "var: x\nmax: Sum([q = 1:1000]; Sum([k = 1:2]; x + " + deep + "));\n", 20000, 512, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = run_with_budget(c.steps, c.text_per_step, c.model);
    EXPECT_EQ(count_of(o.out.substr(4), 'x'), c.terms);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
  const std::string mixed =
      "var: x, y\nmax: Sum([q = 1:6]; If(q - 2; ((q)) x) + Sum([k = ((1)):((q))]; If((k); y))"
      " + ForAll([j = 1:2]; (((j))) y));\n";
  for (int64_t steps = 0; steps < 60; ++steps) {
    SCOPED_TRACE(steps);
    run_with_budget(steps, 8, mixed);
  }
}

// Rows of a Sum replayed from its record spend the budget a combination at
// a time, as the plain mode does, also where a term goes the whole way (c
// and x hold no entry for j = 5, 6 and 8 in their second column) and in a
// row that would not end: under every budget both modes stop at the same
// combination, and the endless row writes as many terms as the budget
// leaves it.
TEST(HostileInput, ARowReplayedFromItsRecordStopsWhereThePlainModeStops) {
  const std::string model =
      "index: j = 1:8\n"
      "const: len[j] = {2, 2, 2, 2, 1, 1, 2, 1}\n"
      "const: c[j, 1:len[j]] = {10 * j}\n"
      "var: x[j, 1:len[j]]\n"
      "var: w[1:3]\n"
      "max: Sum([i = 1:3]; Sum([j]; c[j, 2] x[j, 2] - w[i])) + Sum([k = 1:2000000000]; - w[2]);\n";
  for (int64_t steps = 0; steps < 70; ++steps) {
    SCOPED_TRACE(steps);
    run_with_budget(steps, 0, model);
    run_with_budget(steps, 8, model);
  }
  Outcome o = run_with_budget(1000, 0, model);
  EXPECT_EQ(count_of(o.out, '-'), 961u);
  EXPECT_EQ(o.status, 0);
}

namespace {

// What a model gives never depends on the hash of the tables: under keys
// drawn from different seeds, and under a key that hashes every name by its
// last byte alone (so that most names here share one hash), the first
// entry declared under a name wins, the newest index of a name is the one
// used, and the listing keeps the order of declaration.
TEST(HostileInput, TheHashOfTheTablesChangesNothing) {
  const std::string model =
      "index: i = 1:3\n"
      "index: j = 1:2\n"
      "index: i = 2:4\n"
      "const: c[i] = {1, 2, 3}\n"
      "const: c_2 = 20\n"
      "const: c[i] = {4, 5, 6}\n"
      "const: yaczfa = 7\n"
      "const: glbppa = 8\n"
      "const: x_1 = 9\n"
      "var: x[i, j]\n"
      "var: z\n"
      "max: Sum([i, j]; c[i] x[i, j]) + yaczfa z + glbppa z + x_1 z + x[1, 1];\n"
      "s.t. ForAll([j]; Sum([i]; x[i, j]) < c[j + 1]);\n";
  const std::string listing = model.substr(0, model.find("max:")) + "debug:\n";
  std::vector<NameHash> keys{name_hash_key(1), name_hash_key(2), name_hash_key(0xdeadbeef),
                             NameHash{0, 0}};
  Outcome expected = run_in_process({}, model);
  Outcome expected_listing = run_in_process({}, listing);
  ASSERT_EQ(expected.status, 0) << expected.err;
  for (const NameHash& key : keys) {
    SCOPED_TRACE(key.point);
    Outcome o = run_with_hash(key, {}, model);
    EXPECT_EQ(o.out, expected.out);
    EXPECT_EQ(o.err, expected.err);
    EXPECT_EQ(o.status, expected.status);
    Outcome l = run_with_hash(key, {}, listing);
    EXPECT_EQ(l.out, expected_listing.out);
    EXPECT_EQ(l.status, expected_listing.status);
  }
}

}  // namespace
