// What a run cannot show of a declaration: where the cursor is left, that
// the text comes back whole, and which entries remain after a failure (the
// run ends there, so no listing follows it).
#include "symbols/declaration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "run_in_process.h"
#include "test_context.h"

using namespace tarnflux;

namespace {

struct DeclarationCase {
  const char* text;
  bool ok;
  const char* entries;  // print_symbols of the target table afterwards
  const char* rest;     // the text at the cursor on success
  const char* err;      // the message of a failure
};

const DeclarationCase kCases[] = {
    {"", true, "", "", ""},
    {"r = 3; a remark", true, "r 1 3.000000\n", "; a remark", ""},
    {"d # a remark", true, "d 0 0.000000\n", "# a remark", ""},
    {"v[1:2]   tail", true, "v_1 0 0.000000\nv_2 0 0.000000\n", "tail", ""},
    {"w[1:2] = {3, 4} tail", true, "w_1 1 3.000000\nw_2 1 4.000000\n", " tail", ""},
    {"u[3:1] = {} tail", true, "", " tail", ""},
    // Entries made before the failing value stay in the table.
    {"c[1:3] = {1, 2,}", false, "c_1 1 1.000000\nc_2 1 2.000000\n", nullptr,
     "tarnflux:m.ixm:0: unexpected end of expression near \n"},
    {"c[1:3] = {zz}", false, "", nullptr,
     "tarnflux:m.ixm:0: unexpected end of expression near zz\n"},
    // A value not followed by ',' or the '}' makes no entry of its own.
    {"c[1:3] = {1, 2 3}", false, "c_1 1 1.000000\n", nullptr,
     "tarnflux:m.ixm:0: expected ',' after c[1:3] = {1, 2 3\n"},
    {"c[1:3] = 5", false, "", nullptr, "tarnflux:m.ixm:0: expected '{' near c[1:3] = 5\n"},
    // A range that cannot be evaluated fails the declaration before any entry.
    {"e[1:q]", false, "", nullptr, "tarnflux:m.ixm:0: unexpected end of expression near q\n"},
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Declaration : public testing::TestWithParam<DeclarationCase> {};

TEST_P(Declaration, LeavesCursorAndTableAsExpected) {
  const DeclarationCase& c = GetParam();
  TestContext t;
  std::string text = c.text;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  char* cursor = buffer.data();
  SymbolTable target;
  EXPECT_EQ(parse_declaration(t.ctx, cursor, t.ctx.constants, whole_list(t.ctx.indexes), target,
                              Declares::kConstants),
            c.ok);
  print_symbols(t.ctx.stdout_sink, target);
  EXPECT_EQ(t.out(), c.entries);
  if (c.ok) {
    EXPECT_STREQ(cursor, c.rest);
    // Every temporary cut has been put back.
    EXPECT_EQ(std::string(buffer.data()), text);
    EXPECT_EQ(t.err(), "");
  } else {
    EXPECT_EQ(t.err(), c.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, Declaration, testing::ValuesIn(kCases));

}  // namespace

namespace {

// Declares `text` into `target`, with the context's constants and indexes.
bool declare(TestContext& t, const char* text, SymbolTable& target,
             Declares declares = Declares::kConstants) {
  std::vector<char> buffer(text, text + strlen(text) + 1);
  char* cursor = buffer.data();
  return parse_declaration(t.ctx, cursor, t.ctx.constants, whole_list(t.ctx.indexes), target,
                           declares);
}

// What declaring texts one after another leaves under a budget of steps:
// the table's listing, the messages and the steps left.
struct BudgetRun {
  std::string listed;
  std::string said;
  int64_t left;
};

// Declares each of `texts` from the statement buffer, where a formula may
// learn its plan, with `indexes` declared before.
BudgetRun declare_under_budget(bool plain, int64_t budget, const std::vector<IndexVar>& indexes,
                               const std::vector<std::string>& texts) {
  TestContext t;
  t.ctx.plain = plain;
  t.ctx.work_left = budget;
  for (const IndexVar& index : indexes) push_index(t.ctx.indexes, IndexVar(index));
  for (const std::string& text : texts) {
    forget_expressions(t.ctx);  // what was learnt of the text there before
    t.ctx.line_buffer = text;
    char* cursor = t.ctx.line_buffer.data();
    EXPECT_TRUE(parse_declaration(t.ctx, cursor, t.ctx.constants, whole_list(t.ctx.indexes),
                                  t.ctx.constants, Declares::kConstants));
  }
  print_symbols(t.ctx.stdout_sink, t.ctx.constants);
  return BudgetRun{t.out(), t.err(), t.ctx.work_left};
}

}  // namespace

// A run with a budget of steps (the fuzzer's) declares no more entries than
// the steps it has left, also once the budget is spent: a declaration over
// fixed ranges must not then take in every combination at once.
TEST(Declaration, ABudgetSpentStopsEveryLaterDeclaration) {
  TestContext t;
  t.ctx.work_left = 3;
  for (const char* text : {"a[1:10]", "b[1:100000000]", "c[1:2, 1:50000000] = {1}"})
    EXPECT_TRUE(declare(t, text, t.ctx.constants));
  print_symbols(t.ctx.stdout_sink, t.ctx.constants);
  EXPECT_EQ(t.out(),
            "a_1 0 0.000000\na_2 0 0.000000\na_3 0 0.000000\na_4 0 0.000000\n"
            "b_1 0 0.000000\nc_1_1 1 1.000000\n");
}

// A declaration whose last range follows the earlier index is kept as rows;
// under any budget it declares what stepping through it one by one does,
// also when the budget runs out inside a row or at its end.
TEST(Declaration, RowsTakeTheStepsOfTheBudgetAsEntriesDo) {
  const std::vector<IndexVar> indexes{fixed_index("i", 1, 4), fixed_index("j", 0, 0)};
  const std::vector<std::string> texts{"r[i, j = i:3]", "s[i, j = 2:i] = {i * 10 + j}", "q[1:2]"};
  for (int64_t budget = 0; budget <= 14; ++budget) {
    BudgetRun fast = declare_under_budget(false, budget, indexes, texts);
    BudgetRun plain = declare_under_budget(true, budget, indexes, texts);
    EXPECT_EQ(fast.listed, plain.listed) << "budget " << budget;
    EXPECT_EQ(fast.left, plain.left) << "budget " << budget;
  }
}

// A formula's plan declares the entries of a row a run of lanes at a time.
// Under any budget, with divisions by zero at the first, a middle and the
// last entry of a row and either side of where a run ends, it declares
// what reading the text entry by entry does (the plain mode), with the
// same messages and the same steps left.
TEST(Declaration, AFormulaByRowsDeclaresWhatItsTextDoes) {
  const std::vector<IndexVar> indexes{fixed_index("i", 1, 2), fixed_index("k", 1, 140)};
  const std::vector<std::string> texts{
      "c[i, k] = {7 / ((k - 1) * (k - 64) * (k - 66) * (k - 140)) + i}"};
  for (int64_t budget : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{62}, int64_t{63}, int64_t{64},
                         int64_t{65}, int64_t{139}, int64_t{140}, int64_t{141}, int64_t{200},
                         int64_t{279}, int64_t{280}, INT64_MAX}) {
    SCOPED_TRACE(budget);
    BudgetRun fast = declare_under_budget(false, budget, indexes, texts);
    BudgetRun plain = declare_under_budget(true, budget, indexes, texts);
    EXPECT_EQ(fast.listed, plain.listed);
    EXPECT_EQ(fast.said, plain.said);
    EXPECT_EQ(fast.left, plain.left);
    if (budget == INT64_MAX) {
      EXPECT_NE(fast.listed.find("c_1_2 1 0.999987\n"), std::string::npos);
      EXPECT_NE(fast.listed.find("c_1_65 1 1.001458\n"), std::string::npos);
      EXPECT_NE(fast.listed.find("c_2_139 1 1.999991\n"), std::string::npos);
    }
  }
}

// A row of variables may hold more than 2^31 entries: they take no room,
// and the ends of the row are found and walked to.
TEST(Declaration, ARowMayHoldMoreEntriesThanAnInt) {
  TestContext t;
  ASSERT_TRUE(declare(t, "y[1:1, 0-2:2147483647]", t.ctx.variables, Declares::kVariables));
  const SymbolTable& y = t.ctx.variables;
  ASSERT_EQ(y.grids.size(), 1u);
  EXPECT_EQ(y.grids[0].count, size_t{2147483649});  // -1 (0-2 rounds up) to 2^31 - 1
  EXPECT_TRUE(find_symbol(y, "y_1_-1"));
  EXPECT_TRUE(find_symbol(y, "y_1_2147483647"));
  EXPECT_FALSE(find_symbol(y, "y_1_-2"));
  std::vector<std::string> names;
  walk_grid(y, y.grids[0], y.grids[0].count - 2, [&](GridEntryName& name, size_t) {
    names.emplace_back(name());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"y_1_2147483646", "y_1_2147483647"}));
}

// A grid's formula is run by its plan from the second entry on; what the
// text says where the plan gives up, and what a new entry changes, must come
// out as when every entry is read from its text (the second run of each).
TEST(Declaration, FormulaGridsAsTheirTextsSayEntryByEntry) {
  struct Case {
    const char* what;
    const char* declarations;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"a division by zero at one entry", "index: i = 1:4\nconst: c[i] = {12 / (i - 2)}\n",
       "max: -12.000000x_1+\n0.000000x_2+\n12.000000x_3+\n6.000000x_4;\n",
       "tarnflux:(null):2: an attempt to divide by zero: 12.000000/0.000000"},
      {"the last value serving the entries after it",
       "index: i = 1:4\nconst: c[i] = {1, 2, i * 10}\n",
       "max: 1.000000x_1+\n2.000000x_2+\n30.000000x_3+\n40.000000x_4;\n", ""},
      {"an entry read by the formula once it is made",
       "index: i = 1:4\nconst: c[i] = {i, c_1 + i}\n",
       "max: 1.000000x_1+\n3.000000x_2+\n4.000000x_3+\n5.000000x_4;\n", ""},
      {"an index named like an entry, hidden once the entry is made",
       "index: c_2 = 1:4\nindex: i = 1:4\nconst: c[c_2] = {c_2 * 10}\n",
       "max: 10.000000x_1+\n20.000000x_2+\n200.000000x_3+\n200.000000x_4;\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = translate(std::string(c.declarations) + "var: x[i]\nmax: Sum([i]; c[i] x[i]);\n");
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.status, 0);
  }
}
