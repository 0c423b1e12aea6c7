/*
 * Checks the low-level scanners that move a cursor through model text: delimiter sets, blanks,
 * brackets, tokens, names and index expressions. Most tests walk a table of cases, scan a writable
 * copy of each text, and compare the offset where the cursor stops, the messages written to the
 * test context, and often the text itself, which must come back unchanged. The tables also fix
 * where the scanners differ from one another, as in how they treat a colon or a blank before a
 * bracket.
 */
#include "expr/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

// Offset of a cursor in the text it scans.
size_t at(const std::string& text, const char* cursor) {
  // The cursor must point into this very string, or at its end, for the subtraction to be valid;
  // callers therefore scan the local copy and not the string of the case.
  return static_cast<size_t>(cursor - text.data());
}

}  // namespace

TEST(CharSets, DelimitersEndANameAndEverythingElseBelongsToIt) {
  // Each delimiter of the name set ends a token; the bytes a name may hold
  // (':' '.' '$' quotes, digits, high bytes) do not.
  for (char d : std::string(" \t\n\r;#,[](){}+-*/^=<>@")) {
    std::string text = std::string("ab") + d + "cd";
    char* cursor = text.data();
    EXPECT_EQ(take_token(cursor, kNameDelimiters), "ab") << "delimiter " << int(d);
    EXPECT_EQ(at(text, cursor), 2u) << "delimiter " << int(d);
  }
  // The last two bytes are negative where char is signed, so a set must look them up as unsigned
  // values. Messages print int(c), since such bytes are unreadable as characters.
  for (char c : std::string("_.:$'\"!?&%|~\\`09Zz\x80\xff")) {
    std::string text = std::string("ab") + c + "cd";
    char* cursor = text.data();
    EXPECT_EQ(take_token(cursor, kNameDelimiters), text) << "name char " << int(c);
    EXPECT_EQ(at(text, cursor), 5u) << "name char " << int(c);
  }
  // The statement-word set differs from the name set only by the '@'.
  EXPECT_TRUE(kNameDelimiters.contains('@'));
  EXPECT_FALSE(kWordDelimiters.contains('@'));
  // The terminating NUL is in the blank set too, yet skipping blanks must still stop at the end of
  // the text: the next test wants offset 3 for three spaces.
  for (const CharSet* set : {&kBlanks, &kNameDelimiters, &kWordDelimiters, &kNumberChars}) {
    EXPECT_TRUE(set->contains('\0'));
  }
}

TEST(SkipBlanks, PassesTheFiveBlanksOnly) {
  struct Case {
    std::string text;
    size_t stop;
  };
  // The '@' counts as a blank, while vertical tab and form feed do not: " \t\r\n@x" is passed up
  // to the x at 5, but "\v\fx" stays at 0.
  const std::vector<Case> cases = {
      {"", 0}, {"   ", 3}, {" \t\r\n@x", 5}, {"@@ y", 3}, {"x  ", 0}, {"\v\fx", 0}, {"  ;", 2},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    char* cursor = text.data();
    skip_blanks(cursor);
    EXPECT_EQ(at(text, cursor), c.stop) << '"' << c.text << '"';
  }
}

TEST(MatchBracket, FindsTheBracketThatClosesTheInnermostOpenOne) {
  struct Case {
    std::string text;
    size_t open;
    size_t close;
  };
  // The kind of bracket is not compared: any closing one ends the innermost open one. In "(a[b)d]"
  // the ')' at 4 closes the '[' at 2, which leaves the ']' at 6 to close the '(' at 0.
  const std::vector<Case> cases = {
      {"(a)(b)", 0, 2},     {"()", 0, 1},      {"{x[1]}", 0, 5},      {"(a]", 0, 2},
      {"(a[b)d]", 0, 6},    {"(a[b)d]", 2, 4}, {"x[a[1]] + 1", 1, 6}, {"f(g(h(1)), 2) + 3", 1, 12},
      {"(\"a)\" b)", 0, 3},  // no quoting: the ')' inside quotes closes
  };
  for (const Case& c : cases) {
    TestContext t;
    std::string text = c.text;
    char* close = match_bracket(t.ctx, text.data() + c.open);
    ASSERT_NE(close, nullptr) << c.text;
    EXPECT_EQ(at(text, close), c.close) << c.text;
    EXPECT_EQ(text, c.text) << "text left changed";
    EXPECT_EQ(t.err(), "") << c.text;
  }
}

TEST(MatchBracket, DeepNestingIsBoundedOnlyByTheText) {
  TestContext t;
  const size_t depth = 100000;
  // The openers fill 0 to 99999, the x stands at 100000 and the closers run from 100001 to 200000,
  // so the first bracket closes at 2 * depth. A scanner that called itself once per level could
  // exhaust the stack here.
  std::string text = std::string(depth, '(') + "x" + std::string(depth, ']') + "!";
  char* close = match_bracket(t.ctx, text.data());
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(at(text, close), 2 * depth);
  EXPECT_EQ(t.err(), "");
}

// In the statement buffer a match is kept for a pair that spans more than
// a few bytes only: a body of a million subscripts keeps no number for
// each, and scans a short pair again at each reading.
TEST(MatchBracket, TheStatementKeepsTheMatchesOfItsLongPairsOnly) {
  TestContext t;
  // A reference, not a copy: the pointers passed below must lie in the context's own statement
  // buffer for matches to be kept.
  std::string& text = t.ctx.line_buffer;
  text = "Sum([i]; x[i] + (" + std::string(40, 'y') + ") + (z))";
  // What is kept is the distance from the opening bracket to its closing one, and 0 means nothing
  // is kept. The long pair opens at 16 and closes at 57 after forty y's, hence 41; the outer one
  // runs from 3 to 64.
  auto kept = [&](size_t at) { return t.ctx.bracket_matches.get(text, text.data() + at); };
  const size_t outer = text.find('('), subscript = text.find("[i]"), long_pair = text.find("(y"),
               short_pair = text.find("(z");
  char* close = match_bracket(t.ctx, text.data() + outer);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(at(text, close), text.size() - 1);
  EXPECT_EQ(kept(outer), static_cast<int32_t>(text.size() - 1 - outer));
  EXPECT_EQ(kept(long_pair), 41);
  EXPECT_EQ(kept(subscript), 0);
  EXPECT_EQ(kept(short_pair), 0);
  // Asking for the short pair directly still finds its end two bytes on, and still leaves no
  // number behind.
  close = match_bracket(t.ctx, text.data() + subscript);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(at(text, close), subscript + 2);
  EXPECT_EQ(kept(subscript), 0);
  EXPECT_EQ(t.err(), "");
}

TEST(MatchBracket, ReportsEveryBracketLeftOpenInnermostFirst) {
  struct Case {
    std::string text;
    size_t open;
    std::string err;
  };
  const std::string p = "tarnflux:m.ixm:5: near ";
  const std::string m = ": missing closing bracket\n";
  // Each message quotes the text from its open bracket to the end. For "(a(b)(c" the pair "(b)"
  // has been closed, so "(c" is named first and then the whole text from the outer bracket.
  const std::vector<Case> cases = {
      {"(", 0, p + "(" + m},
      {"(a", 0, p + "(a" + m},
      {"((a", 0, p + "(a" + m + p + "((a" + m},
      {"(a(b", 0, p + "(b" + m + p + "(a(b" + m},
      {"(a[b{c", 0, p + "{c" + m + p + "[b{c" + m + p + "(a[b{c" + m},
      // A closed inner pair is no longer open; only the rest is reported.
      {"(a(b)c", 0, p + "(a(b)c" + m},
      {"(a(b)(c", 0, p + "(c" + m + p + "(a(b)(c" + m},
      {"[{x", 0, p + "{x" + m + p + "[{x" + m},
      // The text named starts at the bracket, not at the start of the line.
      {"f(a(b", 1, p + "(b" + m + p + "(a(b" + m},
  };
  for (const Case& c : cases) {
    TestContext t;
    t.set_line(5);
    std::string text = c.text;
    EXPECT_EQ(match_bracket(t.ctx, text.data() + c.open), nullptr) << c.text;
    EXPECT_EQ(t.err(), c.err) << c.text;
    EXPECT_EQ(text, c.text) << "text left changed";
  }
}

TEST(TakeToken, SkipsLeadingBlanksTrimsTrailingOnesAndStopsOnTheDelimiter) {
  struct Case {
    std::string text;
    std::string delimiters;  // empty: the name-delimiter set
    std::string token;
    size_t stop;
  };
  // Blanks inside a token stay when the set does not hold them: "i j" is one token under ",:=".
  // Trailing blanks are cut from the token but passed by the cursor, so "  abc   ;" gives "abc"
  // and stops on the ';' at 8. In the name set a blank is itself a delimiter, so "x [1]" stops at
  // 1.
  const std::vector<Case> cases = {
      {"  i j , k", ",:=", "i j", 6},
      {"x[1]", "", "x", 1},
      {"x [1]", "", "x", 1},
      {"", "", "", 0},
      {"   ", "", "", 3},
      {"  ;x", ";", "", 2},
      {"  abc   ;", ";", "abc", 8},
      {"  abc  ", ";", "abc", 7},
      {"@\tab@\t;", ";", "ab", 6},  // '@' is a blank for trimming too
      {"3.5+x", "", "3.5", 3},
      {"n:m]", "", "n:m", 3},
      {"a.b$'c d", "", "a.b$'c", 6},
      {" cost [i] = 2", "=[;#", "cost", 6},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    char* cursor = text.data();
    CharSet own{c.delimiters};
    const CharSet& set = c.delimiters.empty() ? kNameDelimiters : own;
    EXPECT_EQ(take_token(cursor, set), c.token) << '"' << c.text << '"';
    EXPECT_EQ(at(text, cursor), c.stop) << '"' << c.text << '"';
    EXPECT_EQ(text, c.text) << "text left changed";
  }
}

TEST(SkipName, PassesANameAndTheBracketRightAfterIt) {
  struct Case {
    std::string text;
    bool ok;
    size_t stop;
    std::string err;
  };
  // A subscript belongs to the name only when its bracket follows at once: "x [1]" stops at 1. The
  // colon ends the name here, although take_token with the name set reads "n:m" whole. Finding no
  // name is a success that leaves the cursor in place.
  const std::vector<Case> cases = {
      {"x[a[1]] + 1", true, 7, ""},
      {"x [1]", true, 1, ""},
      {"abc", true, 3, ""},
      {"+x", true, 0, ""},
      {" x", true, 0, ""},  // no blanks are skipped first
      {"", true, 0, ""},
      {"a.b$c;", true, 5, ""},
      {"n:m", true, 1, ""},  // a range's low bound ends at its colon
      {"x[1:n]:m", true, 6, ""},
      {"x[1", false, 0, "tarnflux:m.ixm:2: near [1: missing closing bracket\n"},
  };
  for (const Case& c : cases) {
    TestContext t;
    t.set_line(2);
    std::string text = c.text;
    char* cursor = text.data();
    EXPECT_EQ(skip_name(t.ctx, cursor), c.ok) << c.text;
    // After a failure the cursor's place is not checked, so the stop given in a failing case means
    // nothing.
    if (c.ok) {
      EXPECT_EQ(at(text, cursor), c.stop) << c.text;
    }
    EXPECT_EQ(t.err(), c.err) << c.text;
    EXPECT_EQ(text, c.text) << "text left changed";
  }
}

TEST(SkipIndexExpr, StopsWhereTheEvaluatorWould) {
  struct Case {
    std::string text;
    bool ok;
    size_t stop;
    std::string err;
  };
  const std::string m = ": missing closing bracket\n";
  // Only the shape is followed, not the validity: "1+" passes without its second operand, and
  // "1.2.3" is taken as one run of number characters. Blanks after an operand are passed, so "2 3"
  // stops on the 3 at offset 2. A '^' ends the expression, as a colon outside brackets does, while
  // the one in "x[1:2]" is passed with its subscript.
  const std::vector<Case> cases = {
      {"a[i] * (b + 2) - 3.5 , rest", true, 21, ""},
      {"1:n", true, 1, ""},
      {"n:m", true, 1, ""},
      {"i:n", true, 1, ""},
      {"n :m", true, 2, ""},
      {"(n):m", true, 3, ""},
      {"i+1:n-1", true, 3, ""},
      {"-3", true, 2, ""},  // accepted here, refused by the evaluator
      {"1+", true, 2, ""},
      {"", true, 0, ""},
      {"  2 * x  ; y", true, 9, ""},
      {"1.2.3 ]", true, 6, ""},
      {"2 3", true, 2, ""},
      {"x[1:2]", true, 6, ""},
      {"x [1]", true, 2, ""},
      {"2^3", true, 1, ""},
      {"(1", false, 0, "tarnflux:m.ixm:3: near (1" + m},
      {"1 + x[2", false, 0, "tarnflux:m.ixm:3: near [2" + m},
      {"((1)", false, 0, "tarnflux:m.ixm:3: near ((1)" + m},
  };
  for (const Case& c : cases) {
    TestContext t;
    t.set_line(3);
    std::string text = c.text;
    char* cursor = text.data();
    EXPECT_EQ(skip_index_expr(t.ctx, cursor), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(at(text, cursor), c.stop) << c.text;
    }
    EXPECT_EQ(t.err(), c.err) << c.text;
    EXPECT_EQ(text, c.text) << "text left changed";
  }
}

TEST(TemporaryCut, BoundsAScanAndPutsTheCharacterBack) {
  std::string text = "abc;def";
  {
    // While the cut lives, the ';' at offset 3 reads as a NUL, so C string functions see "abc".
    // Its destructor restores the character, which is why the second check stands after the block.
    TemporaryCut cut(text.data() + 3);
    EXPECT_STREQ(text.c_str(), "abc");
  }
  EXPECT_EQ(text, "abc;def");
}
