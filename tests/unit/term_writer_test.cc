// The term writer driven call by call, on a fresh context each time.
#include "output/term_writer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "test_context.h"

using namespace tarnflux;

namespace {

// One call on the writer.
struct Call {
  // Selects which fields count: kOperator reads `op`, kNumber `value`, kLiteral both `text` and
  // `value`, kText and kPrefix `text`, kName `text` as the base with `subscripts` and `tail`, and
  // kFlush none of them.
  enum Kind { kOperator, kNumber, kLiteral, kText, kName, kFlush, kPrefix } kind;
  char op = 0;
  // For a literal this is independent of `text`: nothing here parses the spelling, so a row must
  // supply a matching pair itself.
  double value = 0;
  std::string text;
  // Handed to `write_name` as pointer and count; an empty list gives the bare name, as with "y" in
  // "x_1<=y".
  std::vector<int> subscripts;  // kName
  std::string tail = "";        // kName: suffixes made before
};

Call Op(char c) { return {Call::kOperator, c, 0, "", {}}; }
Call Num(double v) { return {Call::kNumber, 0, v, "", {}}; }
// Carries the spelling and the value because the writer needs both: 2.5 directly before y goes out
// as "2.5y", but times 3 it becomes the computed "7.500000".
Call Lit(const char* text, double v) { return {Call::kLiteral, 0, v, text, {}}; }
Call Text(const char* text) { return {Call::kText, 0, 0, text, {}}; }
Call Name(std::string base, std::vector<int> subscripts, std::string tail = "") {
  return {Call::kName, 0, 0, std::move(base), std::move(subscripts), std::move(tail)};
}
Call Flush() { return {Call::kFlush, 0, 0, "", {}}; }
Call Prefix(const char* text) { return {Call::kPrefix, 0, 0, text, {}}; }

// A row's calls and the exact bytes they must leave. Since `err` defaults to empty, a row that
// gives none also asserts that nothing was reported.
struct Row {
  const char* name;
  std::vector<Call> calls;
  std::string out;
  std::string err = "";
};

// Makes the calls until one fails, as the writer's callers do.
void run(TestContext& t, const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    bool ok = true;
    switch (c.kind) {
      case Call::kOperator: ok = put_operator(t.ctx.writer, c.op); break;
      // No failure is looked for after a number or a literal, so a row whose number cannot be
      // written goes on at least to the next call that returns a result.
      case Call::kNumber: put_number(t.ctx.writer, c.value); break;
      case Call::kLiteral: put_literal(t.ctx.writer, c.text, c.value); break;
      case Call::kText: ok = write_text(t.ctx.writer, c.text); break;
      case Call::kName: {
        // The tail goes after the suffixes made from the subscripts: base x, subscript 1 and tail
        // "_2_3" give "x_1_2_3".
        ok = write_name(t.ctx.writer, c.text, c.subscripts.data(), c.subscripts.size(), c.tail);
        break;
      }
      case Call::kFlush: ok = flush_pending(t.ctx.writer); break;
      case Call::kPrefix: ok = write_objective_prefix(t.ctx.writer, c.text); break;
    }
    // Leaves the row early without a test failure of its own; `check` then compares what had been
    // written and reported up to that point.
    if (!ok) return;
  }
}

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new context for each row, so an operator or number still held at the end of one row cannot
    // leak into the next.
    TestContext t;
    // This is the 4 in the "tarnflux:m.ixm:4: " prefix that the expected messages spell out;
    // change them together.
    t.set_line(4);
    run(t, row.calls);
    // `out()` flushes the sink but not the writer, so whatever the writer still holds is absent.
    // That is how a row without Flush shows what is pending: 2, '+', 3, ';' yields
    // "2.000000+\n3.000000" with no ';'.
    EXPECT_EQ(t.out(), row.out);
    EXPECT_EQ(t.err(), row.err);
  }
}

// Covers how held items combine. A '+' brings a line break after it; before a negative number just
// the break remains, as the number's own minus does the joining. Numbers joined by '*' or '/' fold
// into one, whereas after a name or before text these operators are written out.
TEST(TermWriter, FoldsReplacesAndLaysOut) {
  // Tracing the fold row: 2*3 gives 6, 6/4 gives 1.5, and the last '*' has no number after it, so
  // it is written between 1.500000 and x. Folding from the right would give another result.
  check({
      {"products of computed numbers, one term per line",
       {Num(3), Op('*'), Text("x_1"), Op('+'), Num(2), Op('*'), Text("x_2"), Op(';'), Flush()},
       "3.000000*x_1+\n2.000000*x_2;\n"},
      {"a negative number brings its own sign",
       {Text("x"), Op('+'), Num(-5), Op('*'), Text("y"), Op(';'), Flush()},
       "x\n-5.000000*y;\n"},
      {"folding runs left to right",
       {Num(2), Op('*'), Num(3), Op('/'), Num(4), Op('*'), Text("x")},
       "1.500000*x"},
      {"a later operator replaces an unwritten one",
       {Text("x"), Op('+'), Op('-'), Text("y")},
       "x-y"},
      {"the '+' after the last term gives way to the relation",
       {Text("x"), Op('+'), Op('<'), Text("7")},
       "x<7"},
      {"a ';' is written with its line break before the next item",
       {Text("x"), Op('<'), Num(4), Op(';'), Text("y")},
       "x<4.000000;\ny"},
      {"a '*' after a name is an ordinary operator",
       {Text("x"), Op('*'), Num(3), Op('+'), Text("y")},
       "x*3.000000+\ny"},
      {"the ';' after a number stays pending",
       {Num(2), Op('+'), Num(3), Op(';')},
       "2.000000+\n3.000000"},
      {"the blank after int", {Text("int"), Op(' '), Text("y_1"), Op(';'), Flush()}, "int y_1;\n"},
      {"zero keeps its '+'", {Text("x"), Op('+'), Num(0), Op(';')}, "x+\n0.000000"},
      {"negative zero is not negative but prints its sign",
       {Text("x"), Op('+'), Num(-0.0), Flush()},
       "x+\n-0.000000"},
      {"nothing held back, nothing written", {Flush()}, ""},
      {"one line break before a negative number",
       {Text("x"), Op('+'), Num(-3), Flush()},
       "x\n-3.000000"},
      {"a '/' after a name does not fold", {Text("x"), Op('/'), Num(2), Flush()}, "x/2.000000"},
      {"nothing folds with text", {Num(3), Op('/'), Text("2")}, "3.000000/2"},
      {"of three operators in a row only the last",
       {Text("x"), Op('+'), Op('-'), Op('<'), Text("7")},
       "x<7"},
      {"the blank after int gives way to an operator",
       {Text("int"), Op(' '), Op('-'), Text("y")},
       "int-y"},
  });
}

// Covers which pending operators survive the next one. A '+' is dropped for a relation, a relation
// yields to another relation but stays before a sign, and a ';' is written out before a sign, a
// relation or a prefix, while a second ';' merges with it.
TEST(TermWriter, KeepsRelationsAndSemicolons) {
  // `kLessEqual` and `kGreaterEqual` travel as a single `char` through `Op`, yet come out as two
  // characters. In the first row the '+' after y gives way to the relation, leaving "x+\ny<=4;\n".
  check({
      {"two-character relations are written whole",
       {Text("x"), Op('+'), Text("y"), Op('+'), Op(kLessEqual), Text("4"), Op(';'), Flush()},
       "x+\ny<=4;\n"},
      {"'>=' before a number", {Text("x"), Op(kGreaterEqual), Num(4), Flush()}, "x>=4.000000"},
      {"a relation survives a following '-'", {Text("x"), Op('>'), Op('-'), Text("3")}, "x>-3"},
      {"a two-character relation survives a following '-'",
       {Text("x"), Op(kLessEqual), Op('-'), Text("y")},
       "x<=-y"},
      {"'=' survives a following '+'", {Text("x"), Op('='), Op('+'), Text("y")}, "x=+\ny"},
      {"a relation still gives way to a relation", {Text("x"), Op('<'), Op('='), Text("4")}, "x=4"},
      {"a pending ';' is written before a sign",
       {Text("x"), Op('<'), Text("1"), Op(';'), Op('-'), Text("y")},
       "x<1;\n-y"},
      {"a pending ';' is written before a relation",
       {Text("x"), Op(';'), Op('<'), Text("y")},
       "x;\n<y"},
      {"a ';' on a pending ';' is one ';'", {Text("x"), Op(';'), Op(';'), Flush()}, "x;\n"},
      {"the ';' of a statement comes before the next objective prefix",
       {Text("x"), Op('<'), Text("1"), Op(';'), Prefix("min: "), Text("y"), Op(';'), Flush()},
       "x<1;\nmin: y;\n"},
      {"a ',' is an operator like any other",
       {Text("int"), Op(' '), Text("x"), Op(','), Text("y")},
       "int x,y"},
  });
}

// Covers the order operator, sign, coefficient, deferred operator, name. Subtracting -3 turns into
// adding 3, so the '-' becomes '+' with its line break. A '*' or '/' waiting for a second factor
// must still come out after its number when an operator arrives instead.
TEST(TermWriter, WritesSignsAndCoefficientsInOrder) {
  check({
      {"'-' before a negative number becomes '+' and its size",
       {Text("x"), Op('-'), Num(-3), Flush()},
       "x+\n3.000000"},
      {"...also before a product",
       {Text("x"), Op('-'), Num(-3), Op('*'), Text("y")},
       "x+\n3.000000*y"},
      {"'-' before a positive number is kept",
       {Text("x"), Op('-'), Num(3), Op('*'), Text("y")},
       "x-3.000000*y"},
      {"a number directly before text comes first", {Num(3), Text("x")}, "3.000000x"},
      {"...after its operator and sign", {Text("x"), Op('+'), Num(-2), Text("y")}, "x\n-2.000000y"},
      {"a deferred '*' followed by an operator is written after its number",
       {Num(2), Op('*'), Op('+'), Text("y")},
       "2.000000*+\ny"},
      {"...and a deferred '/' before a relation",
       {Num(6), Op('/'), Op('<'), Num(2), Flush()},
       "6.000000/<2.000000"},
  });
}

// Division by zero is reported and yields 0, but does not end the row: the x after 1/0 is still
// written. A divisor of -1e-16 counts as zero while 1e-15 and -1e-15 do not, which pins the limit
// between those magnitudes.
TEST(TermWriter, FoldsDivisionByZeroToZero) {
  // The rows append the two operands with six decimals, so -1e-16 shows as "-0.000000". No newline
  // follows, and the comparison is exact.
  const std::string message = "tarnflux:m.ixm:4: an attempt to divide by zero: ";
  check({
      {"by zero", {Num(1), Op('/'), Num(0), Text("x")}, "0.000000x", message + "1.000000/0.000000"},
      {"by a tiny negative number",
       {Num(2), Op('/'), Num(-1e-16), Op(';')},
       "0.000000",
       message + "2.000000/-0.000000"},
      {"literals fold the same way",
       {Lit("3", 3), Op('/'), Lit("0", 0), Text("x")},
       "0.000000x",
       message + "3.000000/0.000000"},
      {"1e-15 is a divisor", {Num(1e-15), Op('/'), Num(1e-15), Text("x")}, "1.000000x"},
      {"-1e-15 is a divisor", {Num(1e-15), Op('/'), Num(-1e-15), Text("x")}, "-1.000000x"},
  });
}

// A literal keeps its spelling until it takes part in a fold; then the result is printed like a
// computed number. Neighbours without an operator multiply, so 2 and 40 give 80.000000. The sign
// is judged after folding: 2 times -4 is -8, hence the '+' before it goes.
TEST(TermWriter, FoldsNumbersOfTheText) {
  check({
      {"a literal alone is written as it stands", {Lit("2.5", 2.5), Text("y")}, "2.5y"},
      {"...also before an operator", {Text("x"), Op('<'), Lit("7", 7), Op(';'), Flush()}, "x<7;\n"},
      {"...with points at either end",
       {Lit(".5", 0.5), Op('+'), Lit("5.", 5), Op('*'), Text("x")},
       ".5+\n5.*x"},
      {"a literal and a computed number side by side multiply",
       {Text("x"), Op(kGreaterEqual), Lit("2", 2), Num(40), Flush()},
       "x>=80.000000"},
      {"two literals side by side", {Lit("2", 2), Lit("3", 3), Text("x")}, "6.000000x"},
      {"a computed number and a literal", {Num(3), Lit("2", 2), Text("x")}, "6.000000x"},
      {"a computed number divided by a literal",
       {Num(3), Op('/'), Lit("2", 2), Op(';')},
       "1.500000"},
      {"a literal times a computed number",
       {Lit("2.5", 2.5), Op('*'), Num(3), Text("x")},
       "7.500000x"},
      {"a negative product after '+'",
       {Text("x"), Op('+'), Lit("2", 2), Num(-4), Text("y")},
       "x\n-8.000000y"},
  });
}

// An infinite or undefined result stops the row with a message, and the operator held before it is
// not written either: "x" stands alone without its '+'. Overflow inside a fold counts too, as
// 1e300/1e-14 would be 1e314, beyond the largest double of about 1.8e308.
TEST(TermWriter, RefusesAComputedNumberThatIsNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string message = "tarnflux:m.ixm:4: number out of range\n";
  // A 1 with 400 zeros; the rows pair it with infinity as its value. Alone it can go out as text,
  // but a fold needs the value and so fails.
  const std::string big = "1" + std::string(400, '0');  // a literal beyond any double
  // In the last row 1e20*10 is 1e21, which a double holds exactly, so the expected digits are a 1
  // and 21 zeros.
  check({
      {"infinity, and the '+' held before it",
       {Text("x"), Op('+'), Num(inf), Op('*'), Text("y")},
       "x",
       message},
      {"not a number, flushed by an operator",
       {Text("x"), Op('-'), Num(nan), Op(';')},
       "x",
       message},
      {"minus infinity after a '-'", {Text("x"), Op('-'), Num(-inf), Flush()}, "x", message},
      {"a product that overflows in the fold",
       {Num(1e308), Op('*'), Num(10), Op('<'), Text("x")},
       "",
       message},
      {"a quotient that overflows in the fold",
       {Num(1e300), Op('/'), Num(1e-14), Flush()},
       "",
       message},
      {"before an objective prefix", {Num(inf), Prefix("min: ")}, "", message},
      {"a literal beyond a double is written as it stands",
       {Lit(big.c_str(), inf), Op('+'), Text("x")},
       big + "+\nx"},
      {"...unless it folds",
       {Text("x"), Op('<'), Lit(big.c_str(), inf), Num(2), Op(';')},
       "x",
       message},
      {"a large product that stays finite is written",
       {Num(1e20), Op('*'), Num(10), Op(';')},
       "1" + std::string(21, '0') + ".000000"},
  });
}

// Without the blank, "2" and "e1" would read as the number 2e1, and "2" and "3x" as 23 and x. An
// operator, a line break or preceding text already separates them, so no blank is added there.
TEST(TermWriter, SeparatesANumberFromANameThatCouldExtendIt) {
  check({
      {"literal then e", {Lit("2", 2), Text("e1")}, "2 e1"},
      {"computed then e", {Num(3), Text("e1")}, "3.000000 e1"},
      {"computed then E", {Num(3), Text("E1")}, "3.000000 E1"},
      {"computed then a point", {Num(3), Text(".5x")}, "3.000000 .5x"},
      {"computed then a digit", {Num(3), Text("3x")}, "3.000000 3x"},
      {"literal then a digit", {Lit("2", 2), Text("3x")}, "2 3x"},
      {"no blank before other names", {Lit("3", 3), Text("x")}, "3x"},
      {"no blank after an operator", {Num(3), Op('*'), Text("e1")}, "3.000000*e1"},
      {"no blank after a line break", {Num(3), Op('+'), Text("e1")}, "3.000000+\ne1"},
      {"no blank after text", {Text("x"), Text("e1")}, "xe1"},
  });
}

// A subscripted name goes out with what is held before it, as text would.
TEST(TermWriter, WritesASubscriptedNameAfterWhatIsHeld) {
  // The base alone uses up `kRoom`, leaving nothing for its suffix. It starts with 'e', so the
  // expected text also has the blank after the coefficient.
  const std::string long_base(OutputSink::kRoom, 'e');
  // Room for the operator, the base and one suffix, not for the tail too.
  const std::string tail_base(OutputSink::kRoom - kOperatorRoom - kSuffixSize, 'e');
  // The output's buffer left with room for a name and its suffix, not for
  // its tail: the tail asks for room too.
  const std::string filler(OutputSink::kCapacity - 50, 'f');
  // Grows to 100 characters, more than the 50 bytes that `filler` leaves free in the buffer, of
  // which "x_7" takes three.
  std::string long_tail;
  for (int k = 0; k < 50; ++k) long_tail += "_1";
  check({
      {"nothing held", {Name("x", {1, -2})}, "x_1_-2"},
      {"after an operator", {Name("x", {1}), Op('+'), Name("x", {2})}, "x_1+\nx_2"},
      {"after a relation", {Name("x", {1}), Op(kLessEqual), Name("y", {})}, "x_1<=y"},
      {"a coefficient and its '*'", {Num(3), Op('*'), Name("x", {4})}, "3.000000*x_4"},
      {"a coefficient alone", {Num(3), Name("x", {4})}, "3.000000x_4"},
      {"a negative coefficient after '+'",
       {Name("y", {}), Op('+'), Num(-2), Name("x", {4})},
       "y\n-2.000000x_4"},
      {"a blank before what could extend the number", {Num(3), Name("e", {1})}, "3.000000 e_1"},
      {"no blank before an empty base", {Lit("2", 2), Name("", {1})}, "2_1"},
      {"a name too long to be formatted in place",
       {Num(3), Name(long_base, {1})},
       "3.000000 " + long_base + "_1"},
      {"suffixes made before, after the subscripts", {Name("x", {1}, "_2_3")}, "x_1_2_3"},
      {"a name that its tail makes too long to be formatted in place",
       {Op('-'), Name(tail_base, {5}, "_2_3")},
       "-" + tail_base + "_5_2_3"},
      {"a tail past the room left in the output's buffer",
       {Text(filler.c_str()), Name("x", {7}, long_tail)},
       filler + "x_7" + long_tail},
      {"a name too long, with its tail",
       {Num(3), Name(long_base, {1}, "_2")},
       "3.000000 " + long_base + "_1_2"},
      {"a number that is not finite",
       {Num(std::numeric_limits<double>::infinity()), Name("x", {1})},
       "",
       "tarnflux:m.ixm:4: number out of range\n"},
  });
}

// A run's terms are the bytes that the writer's own path writes for the same
// calls, each written where the output's buffer has just the room the run
// asks for, so that a byte written past it lies past the buffer; and each
// text of a run has its padding after it. Runs of names and of numbers and
// names, after operators that a negative number turns or not, with texts
// shorter and longer than the padding, and suffixes made by the loop or
// by the session's table.
TEST(TermRun, WritesTheBytesOfTheWritersOwnPath) {
  // One shape of run. `op` follows each term, `numbers` picks between the two kinds of run, and a
  // `deferred` of 0 means that nothing stands between number and name.
  struct Case {
    const char* name;
    char op;
    bool numbers;   // a number before each name
    char deferred;  // between them
    std::string prefix;
    std::string tail;
  };
  // With the operator's two bytes, a head of one byte more than the padding.
  const std::string past_padding(kRunPadding - 1, 'p');
  const std::string long_tail = "_10_20_30_40_5678";  // one byte more than the padding
  // '+' and '-' change before a negative number, ';' does not: with -3 next, '+' leaves
  // "\n-3.000000", '-' becomes "+\n3.000000", and ';' stays ";\n-3.000000". The prefixes "E" and
  // "1a" need a blank after a bare number, an empty one does not, since its suffix starts with
  // '_'.
  const Case cases[] = {
      {"names after '+'", '+', false, 0, "x", ""},
      {"names after ';', with a tail", ';', false, 0, "y", "_2"},
      {"names after '-', a head past the padding", '-', false, 0, past_padding, long_tail},
      {"names after '+', a head past the padding", '+', false, 0, past_padding, ""},
      {"names of an empty prefix", '+', false, 0, "", "_1"},
      {"numbers after '+'", '+', true, 0, "x", ""},
      {"numbers after '-'", '-', true, 0, "x", "_3"},
      {"numbers after ';', with '*'", ';', true, '*', "E", ""},
      {"numbers before a name that reads on", '-', true, 0, "E", ""},
      {"numbers before a name of digits", '+', true, 0, "1a", ""},
      {"numbers before an empty prefix", '+', true, 0, "", "_4"},
      {"numbers with texts past the padding", '-', true, '*', long_tail, long_tail},
  };
  // Paired with `values` by position, so it needs at least `kTerms` entries. Signs vary to turn
  // the operator or leave it, and the two huge finite numbers print with about 300 digits, which
  // tests the length a run asks for.
  const double numbers[] = {2, -3, 0, -0.25, 1e300, -1.5e308, 7, -4};
  // The last value's suffix is the longest there is.
  const int values[] = {9, 10, 11, 99, 100, 101, 1000, -1000000000};
  constexpr size_t kTerms = std::size(values);
  for (const Case& c : cases) {
    for (bool by_loop : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (by_loop ? ", suffixes made by the loop" : ""));
      // A term by the writer's own path.
      auto term = [&](TermWriter& w, size_t k) {
        if (c.numbers) {
          put_number(w, numbers[k]);
          if (c.deferred != 0) {
            // A failed ASSERT returns from this lambda alone; the loops calling it carry on.
            ASSERT_TRUE(put_operator(w, c.deferred));
          }
        }
        ASSERT_TRUE(write_name(w, c.prefix, &values[k], 1, c.tail));
        // The operator stays held, so it is the next term's number that decides how it is written.
        ASSERT_TRUE(put_operator(w, c.op));
      };
      TestContext own;
      // The reference output: all terms by the ordinary path. Its last operator remains held and
      // is missing from `own.out()`, just as it is for the run.
      for (size_t k = 0; k < kTerms; ++k) term(own.ctx.writer, k);
      TestContext t;
      TermWriter& w = t.ctx.writer;
      // The first term by that path, as a row's first is.
      term(w, 0);
      // A run takes over from this state: the operator that ends the previous term is held and
      // nothing else is.
      ASSERT_TRUE(holds_only(w, c.op));
      TermRun run;
      // Owns the bytes that the run's `head`, `between` and `tail` point into, so it must outlive
      // `run` and stay unchanged while the run is used.
      std::string texts;
      const bool made = c.numbers ? start_number_run(run, texts, c.op, c.deferred, c.prefix, c.tail)
                                  : start_name_run(run, texts, c.op, c.prefix, c.tail);
      ASSERT_TRUE(made);
      for (std::string_view text : {run.head, run.between, run.tail}) {
        // The text plus `kRunPadding` more bytes must end inside `texts`, so reading that far past
        // a text's end stays within the string.
        EXPECT_TRUE(text.data() >= texts.data() &&
                    text.data() + text.size() + kRunPadding <= texts.data() + texts.size());
      }
      // 1000 is the largest value in the list that is not negative, so it is the limit asked for;
      // null selects the pass without the loop's suffixes.
      const SuffixTable::Text* loop_texts =
          by_loop ? made_suffixes(w.session->suffixes, 1000) : nullptr;
      // Also empties the sink's buffer, which the filler below relies on; the operator stays held
      // in the writer.
      std::string written = t.out();
      for (size_t k = 1; k < kTerms; ++k) {
        // With an empty buffer this leaves exactly `run.longest` bytes free. If the buffer still
        // held something, the term would not meet the tight fit being tested.
        t.out_sink.write(std::string(OutputSink::kCapacity - run.longest, '#'));
        // A loop starts at no value below zero: such a one is made by the table.
        const SuffixTable::Text* suffixes = values[k] >= 0 ? loop_texts : nullptr;
        if (c.numbers) {
          ASSERT_TRUE(write_run_term(w, run, suffixes, numbers[k], values[k]));
        } else {
          write_run_name(w, run, suffixes, values[k]);
        }
        std::string out = t.out();
        // `out` is the earlier terms, then the '#' filler, then the new term; skipping the first
        // two lengths keeps just the term.
        written += out.substr(written.size() + OutputSink::kCapacity - run.longest);
        // Takes the filler out of the collected output, so that the next pass again finds
        // `written` at its start and the offset above stays right.
        t.out_text = written;
      }
      // The run must leave the writer as the ordinary path does, so that further calls can follow
      // it.
      EXPECT_TRUE(holds_only(w, c.op));
      EXPECT_EQ(written, own.out());
    }
  }
}

}  // namespace
