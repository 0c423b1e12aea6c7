// What a run cannot show of a declaration: where the cursor is left, that
// the text comes back whole, and which entries remain after a failure (the
// run ends there, so no listing follows it).
#include "symbols/declaration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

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

// A run with a budget of steps (the fuzzer's) declares no more entries than
// the steps it has left, also once the budget is spent: a declaration over
// fixed ranges must not then take in every combination at once.
TEST(Declaration, ABudgetSpentStopsEveryLaterDeclaration) {
  TestContext t;
  t.ctx.work_left = 3;
  for (const char* text : {"a[1:10]", "b[1:100000000]", "c[1:2, 1:50000000] = {1}"}) {
    std::vector<char> buffer(text, text + strlen(text) + 1);
    char* cursor = buffer.data();
    EXPECT_TRUE(parse_declaration(t.ctx, cursor, t.ctx.constants, whole_list(t.ctx.indexes),
                                  t.ctx.constants, Declares::kConstants));
  }
  print_symbols(t.ctx.stdout_sink, t.ctx.constants);
  EXPECT_EQ(t.out(),
            "a_1 0 0.000000\na_2 0 0.000000\na_3 0 0.000000\na_4 0 0.000000\n"
            "b_1 0 0.000000\nc_1_1 1 1.000000\n");
}
