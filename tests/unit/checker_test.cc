// The checker run in-process on models given on standard input: each
// pitfall gives its code at its place, correct models give nothing, and
// the report's forms, statuses, suppression and repeats.
#include "check/checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "check/check_run.h"
#include "driver/context.h"
#include "driver/driver.h"

namespace tarnflux {

namespace {

// Runs small models held in strings through check_main or tarnflux_main and compares the status,
// output and messages with what is expected. check() collects one run in a Checked. Exact reports
// are compared as whole strings, while findings_in cuts a report into codes and places where only
// those matter. One table of pitfall models serves two tests, one for the findings and one showing
// that the attached checker leaves the translation alone. Throughout, status 0 means nothing to
// report, 1 means findings and 2 means the check itself failed. A DataFile must stay alive until
// the check that names its path has returned.
struct Checked {
  std::string out;
  std::string err;
  int status;
};

// The arguments are taken by value so that the program name can be put in front of them; callers
// pass options only.
Checked check(const std::string& model, std::vector<std::string> args = {}) {
  Checked result;
  InputStream in(model);
  {
    // Both sinks point into result, so the inner block ends them before result is handed back.
    OutputSink out(&result.out);
    OutputSink err(&result.err);
    args.insert(args.begin(), "tarnflux-check");
    result.status = check_main(in, out, err, args);
  }
  return result;
}

// A data file for the model to name; removed when the test ends.
class DataFile {
 public:
  // The process id keeps test processes running side by side from sharing a file. Within one
  // process the path is the same for every object, so only one DataFile may be alive at a time: a
  // second would overwrite the first's text, and whichever ended first would remove the file for
  // both.
  explicit DataFile(const std::string& text)
      : path_(testing::TempDir() + "checker_" + std::to_string(getpid()) + ".dat") {
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before a check opens it. Writing a std::string keeps NUL bytes, which one of the
    // tests below needs.
    std::ofstream(path_) << text;
  }
  ~DataFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Pitfall {
  const char* what;
  const char* model;
  const char* code;
  long line;
  long column;  // 0: not given
};

// Each model gives exactly one code, at least once, first at this place.
const Pitfall kPitfalls[] = {
    {"a '-' before a Sum", "index: i = 1:3\nvar: x\nvar: y[i]\nmax: x - Sum([i]; y[i]);\n",
     "sign-before-sum", 4, 10},
    {"a number before a Sum",
     "index: i = 1:3\nvar: y[i]\nmax: y[1];\ns.t.\n2 Sum([i]; y[i]) <= 10;\n", "sign-before-sum", 5,
     3},
    {"a constant and '*' before a Sum in a body",
     "index: i = 1:2\nconst: c = 3\nvar: y[i, i]\nmax: y[1,1];\ns.t.\n"
     "ForAll([j = 1:2]; y[1,j] + c * Sum([i]; y[i,j]) <= 4);\n",
     "sign-before-sum", 6, 32},
    {"a '-' before an If of two terms", "var: x\nvar: y\nvar: z\nmax: x - If(1; y + z);\n",
     "sign-before-sum", 4, 10},
    {"a leading run of '/'", "const: c = 36/3/2\nvar: x\nmax: c x;\n", "division-chain", 1, 12},
    {"'/' then '*' in a row", "var: x\nmax: x;\ns.t.\nx <= (8/2*2);\n", "division-chain", 4, 7},
    {"an exponent", "const: big = 40e-1\nvar: x\nmax: big x;\n", "number-cut", 1, 14},
    {"a second point", "var: x\nmax: x;\ns.t.\nx <= (1.2.3);\n", "number-cut", 4, 7},
    {"a half subscript", "index: t = 1:4\nvar: z[t]\nmax: Sum([t]; z[t/2]);\n", "rounded-index", 3,
     17},
    {"a negative subscript on a continued line",
     "index: i = 1:3\nvar: y[0:3]\nmax: Sum([i]; \\\n  y[i-2]);\n", "rounded-index", 4, 5},
    {"a half range bound", "index: i = 1:7/2\nvar: x[i]\nmax: x[1];\n", "rounded-index", 1, 14},
    {"a negative condition",
     "index: i = 1:3\nvar: x[i, i]\nmax: Sum([i, j = 1:3]; If(i - j; x[i,j]));\n",
     "rounded-condition", 3, 27},
    {"a condition below one half", "var: x\nvar: y\nmax: y + If(0.4; x);\n", "rounded-condition", 3,
     13},
    {"a number after a name", "var: x\nvar: y\nmax: 3 x 2 y;\n", "glued-items", 3, 10},
    {"two subscripted names", "index: i = 1:2\nvar: x[i]\nmax: x[1] x[2];\n", "glued-items", 3, 11},
    {"a constant after its variable",
     "index: p = 1:2\nconst: prof[p] = {3, 4}\nvar: x[p]\n"
     "max: Sum([p]; x[p] prof[p]);\n",
     "glued-items", 4, 20},
    {"'<>'", "var: x\nmax: x;\ns.t.\nx <> 3;\n", "replaced-operator", 4, 4},
    {"'< ='", "var: x\nmax: x;\ns.t.\nx < = 3;\n", "replaced-operator", 4, 5},
    {"a value below six decimals", "var: x\nmax: x;\ns.t.\nx <= (1/3000000);\n", "lost-digits", 4,
     6},
    {"digits lost beyond six decimals", "const: rate = 0.00000125\nvar: x\nmax: rate x;\n",
     "lost-digits", 3, 6},
    {"two values for three entries",
     "index: i = 1:3\nconst: c[i] = {4, 12}\nvar: x\nmax: c[3] x;\n", "brace-too-few", 2, 19},
    {"four values for three entries",
     "index: i = 1:3\nconst: c[i] = {1, 2, 3, 4}\nvar: x\nmax: c[3] x;\n", "brace-too-many", 2, 25},
    {"an entry that is not declared",
     "index: i = 1:3\nconst: avail[i] = {1, 2, 3}\nvar: y\nmax: y;\ns.t.\ny <= 4 + avail[4];\n",
     "missing-entry", 6, 10},
    {"a constant without its subscripts",
     "index: i = 1:3\nconst: profit[i] = {1, 2, 3}\nvar: y\nmax: y + profit;\n",
     "missing-subscripts", 4, 10},
    {"a doubled letter", "index: i = 1:3\nvar: x[i]\nmax: x[1] + xx[2];\n", "near-name", 3, 13},
    {"two letters swapped", "index: i = 1:3\nvar: cost[i]\nmax: cost[1] + csot[2];\n", "near-name",
     3, 16},
    {"a declaration after the objective", "var: x\nmax: x;\nconst: late = 3\n", "passed-over", 3,
     8},
    {"a row before the objective", "var: x\ns.t.\nx <= 3;\nmax: x;\n", "passed-over", 3, 1},
    {"vars:", "var: x\nvars: y\nmax: x;\n", "keyword-look-alike", 2, 1},
    {"a capital keyword", "var: x\nMax: x;\nmin: x;\n", "keyword-look-alike", 2, 1},
    {"':='", "const: n := 5\nvar: x\nmax: x;\n", "keyword-look-alike", 1, 10},
    {"a keyword glued to its text", "var: x\nmax: x;\ns.t.\ns.t.x <= 3;\n", "keyword-glued", 4, 1},
    {"a relation in the objective", "var: x\nmax: x <= 3;\n", "relation-in-objective", 2, 8},
    {"an objective over two statements", "var: x\nvar: y\nmax: x\n  + y;\n", "objective-split", 4,
     1},
    {"a coefficient after its variable", "const: c = 4\nvar: x\nmax: x * c;\n", "coefficient-after",
     3, 10},
    {"a row after int", "var: x\nmax: x;\ns.t.\nint x;\nx <= 3;\n", "int-before-rows", 5, 3},
    {"bin before a name", "var: x\nmax: x;\ns.t.\nx <= 3;\nbin x;\n", "section-word", 5, 5},
    {"a bound below 0", "var: x\nvar: y\nmin: x + y;\ns.t.\nx + y >= 2;\ny >= -5;\n",
     "row-is-bound", 6, 1},
    {"bounds below 0 of a ForAll",
     "index: i = 1:3\nconst: low[i] = {1, 0-2, 3}\nvar: y[i]\nmin: Sum([i]; y[i]);\ns.t.\n"
     "ForAll([i]; y[i] >= (low[i]));\n",
     "row-is-bound", 6, 13},
};

// Place and code of every finding in a report of the gcc form.
struct Seen {
  std::string code;
  long line;
  // 0 where the report gives no column, as in Pitfall, so the two can be compared directly.
  long column;
};
// FILE:LINE:COL: warning: MESSAGE [CODE], COL left out where unknown.
std::vector<Seen> findings_in(const std::string& report) {
  std::vector<Seen> seen;
  size_t start = 0;
  while (start < report.size()) {
    // Without a final newline end is npos; substr then takes the rest of the report, and the next
    // step sets start to the size so that the loop ends.
    size_t end = report.find('\n', start);
    std::string line = report.substr(start, end - start);
    start = end == std::string::npos ? report.size() : end + 1;
    size_t mark = line.find(": warning: ");
    // Searched from the right because the code is the last bracketed text of the line, and a
    // message may hold brackets of its own.
    size_t open = line.rfind(" [");
    // The order of the tests matters: an empty line has no mark, so back() is never called on it.
    if (mark == std::string::npos || open == std::string::npos || line.back() != ']') {
      // Marks the running test as failed but lets the scan go on. The fatal ASSERT macros cannot
      // be used here, as they return without a value.
      ADD_FAILURE() << "not a finding: " << line;
      continue;
    }
    // The 3 takes off the blank and '[' before the code and the ']' after it: for " [ab]" the size
    // is 5 and open is 0, which leaves 2 characters.
    Seen s{line.substr(open + 2, line.size() - open - 3), 0, 0};
    // The numbers before the mark, read from the right.
    std::string place = line.substr(0, mark);
    size_t colon = place.rfind(':');
    long last = std::stol(place.substr(colon + 1));
    // In "<stdin>:4:10" this finds the colon before the 4, so field is "4". In "/tmp/a.dat:5"
    // there is no second colon: before is npos, before + 1 wraps to 0 and field is the whole path.
    size_t before = place.rfind(':', colon - 1);
    std::string field = place.substr(before + 1, colon - before - 1);
    // The field must be all digits to count as a line number, so a path that holds a colon itself,
    // such as "a:b.dat:5", is still read as having a line and no column.
    bool two = before != std::string::npos && !field.empty() &&
               field.find_first_not_of("0123456789") == std::string::npos;
    // With two numbers the last is the column; with one it is the line.
    s.line = two ? std::stol(field) : last;
    s.column = two ? last : 0;
    seen.push_back(s);
  }
  return seen;
}

// The plain translation of `model`, with the checker listening or not.
Checked translate_plain(const std::string& model, bool observed) {
  Checked result;
  InputStream in(model);
  {
    OutputSink out(&result.out);
    OutputSink err(&result.err);
    Context ctx(in, out, err);
    ctx.plain = true;
    // Built in both runs and attached only when observed, so the observer is the one difference
    // between them. The context keeps a bare pointer, so the checker has to live until
    // tarnflux_main returns.
    Checker checker(ctx, "<stdin>", true);
    if (observed) ctx.observer = &checker;
    result.status = tarnflux_main(ctx, {"tarnflux"});
  }
  return result;
}

// The checker only listens: with it, the translation writes the same bytes.
TEST(Checker, ListeningChangesNothingOfTheTranslation) {
  // The pitfall models are used because they give the checker something to notice. A model need
  // not translate well here: the two runs only have to agree.
  for (const Pitfall& p : kPitfalls) {
    SCOPED_TRACE(p.what);
    Checked alone = translate_plain(p.model, false);
    Checked heard = translate_plain(p.model, true);
    EXPECT_EQ(heard.out, alone.out);
    EXPECT_EQ(heard.err, alone.err);
    EXPECT_EQ(heard.status, alone.status);
  }
}

// Only the first finding is held to a place. Later ones may stand anywhere, as a model can show
// its pitfall more than once, but each must have the same code.
TEST(Checker, EachPitfallGivesItsCodeAtItsPlace) {
  for (const Pitfall& p : kPitfalls) {
    SCOPED_TRACE(p.what);
    Checked c = check(p.model);
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    std::vector<Seen> seen = findings_in(c.out);
    // Fatal, since seen[0] is read next; an empty report ends the whole test, and the pitfalls
    // after it are not tried.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].code, p.code) << c.out;
    EXPECT_EQ(seen[0].line, p.line) << c.out;
    EXPECT_EQ(seen[0].column, p.column) << c.out;
    for (const Seen& s : seen) EXPECT_EQ(s.code, p.code) << c.out;
  }
}

// Models that look like the pitfalls but do what their text says.
TEST(Checker, CorrectNeighboursGiveNothing) {
  // Each model stays just on the correct side of a pitfall: a '-' before a Sum over 1:1 reaches
  // its only term, (i-j)*(i-j) is never negative where i-j can be, the condition 0.6 is above one
  // half where 0.4 is below it, and {7} alone may serve four entries although two values for three
  // are reported.
  const char* kModels[] = {
      "index: i = 1:3\nvar: x\nvar: y[i]\nmax: x + Sum([i]; -y[i]);\n",
      "index: i = 1:1\nvar: x\nvar: y[i]\nmax: x - Sum([i]; y[i]);\n",  // one term
      "index: i = 1:3\nvar: y[i]\nmax: Sum([i]; 2 y[i]);\n",
      "var: x\nvar: y\nmax: x - If(1; y);\n",
      "const: c = (36/3)/2\nconst: d = 2*3*4\nconst: e = 1 + 8/2/2\nvar: x\nmax: c x;\n",
      "index: i = 1:3\nvar: x[i, i]\nmax: Sum([i, j = 1:3]; If((i-j)*(i-j); x[i,j]));\n",
      "index: i = 1:3\nvar: y[i]\nmax: Sum([i]; If(0.6; y[i]));\n",
      "var: x\nvar: y\nvar: c1:\nmax: 3 x + 2 y;\ns.t.\nc1: x + y <= 4;\nx <= 1e5;\n",
      "index: i = 1:4\nconst: f[i] = {1, 2*f[i-1]}\nconst: g[i] = {7}\nvar: x\nmax: f[4] g[4] x;\n",
      "index: i = 1:3\nconst: c[i] = {1, 2, 3}\nvar: x\nmax: c[3] x;\ns.t.\nx <= (1/3);\n",
      // One model over two lines: the parentheses say the literals join.
      ("var: x\nvar: y\nvar: w\nvar: floor:\nmin: x + y + w;\ns.t.\nfloor: x >= 0-5;\n"
       "x + y >= 0-5;\ny <= 4;\nForAll([i = 1:2]; int x);\n"),
  };
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    Checked c = check(model);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "");
  }
}

// The message shows what stands before the Sum and the terms as the lp
// model gets them.
TEST(Checker, ASignOrFactorBeforeASumIsShownWithItsTerms) {
  const std::string head = "const: a = 3\nvar: x[1:3], z\nmax: z;\ns.t.\n";
  struct Case {
    const char* row;
    const char* message;
  } cases[] = {
      {"z - Sum([i = 1:3]; x[i]) <= 1;",
       "the '-' before Sum reaches its first term only (z - x_1 + x_2 + x_3)"},
      {"2 Sum([i = 1:3]; x[i]) <= 1;",
       "the factor 2 before Sum multiplies its first term only (2 x_1 + x_2 + x_3); move it "
       "inside the body, as in Sum([i]; 2 y[i])"},
      {"a * Sum([i = 1:2]; x[i]) <= 1;",
       "the factor 3 before Sum multiplies its first term only (3 x_1 + x_2); move it inside the "
       "body, as in Sum([i]; 3 y[i])"},
      {"z * Sum([i = 1:2]; x[i]) <= 1;",
       "the '*' before Sum multiplies its first term only (z * "
       "x_1 + x_2)"},
      {"6/Sum([i = 1:2]; x[i]) <= 1;",
       "the '6/' before Sum divides its first term only (6/x_1 + "
       "x_2)"},
  };
  for (const Case& c : cases) {
    Checked checked = check(head + c.row + "\n", {"-q"});
    EXPECT_EQ(checked.status, 1) << c.row;
    // The message is looked for inside the report, so this test does not depend on the place
    // before it or the code after it.
    EXPECT_NE(checked.out.find(std::string(c.message)), std::string::npos) << c.row << "\n"
                                                                           << checked.out;
  }
}

TEST(Checker, DataLinesWithTextAfterTheirNumber) {
  // The column counts the line's blanks before its number too.
  DataFile data("0,5\n4   weeks in the plan\n1 000\n12x\n3/4\n \t7 8\n");
  Checked c = check("input: " + data.path() + "\nconst: v[1:6]\nvar: x\nmax: v[1] x;\n");
  EXPECT_EQ(c.status, 1);
  std::vector<Seen> seen = findings_in(c.out);
  // Fatal, because the loop indexes the two arrays of five by the size of seen.
  ASSERT_EQ(seen.size(), 5u) << c.out;
  const long kLines[] = {1, 3, 4, 5, 6};
  // Each column is that of the first character after the number. In the last line the blank and
  // the tab count one column each, the 7 stands at 3 and the text after it starts at 4.
  const long kColumns[] = {2, 2, 3, 2, 4};
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].code, "data-extra-text");
    EXPECT_EQ(seen[k].line, kLines[k]);
    EXPECT_EQ(seen[k].column, kColumns[k]);
  }
  EXPECT_EQ(
      c.out.rfind(data.path() + ":1:2: warning: the value is read as '0' and the text ',5'", 0), 0u)
      << c.out;
}

// A value that ends its line has no text after it, whatever the next line
// begins with: its line end, code 4 or a NUL byte ends the line's text.
TEST(Checker, TheTextAfterAValueEndsWithItsLine) {
  // The length 17 is given because the constructor would otherwise stop at the NUL. The literal is
  // split after \x04 so that the 7 is not taken into the hex escape. Code 4 ends a line as a
  // newline does, so the five values are 5, 6, 7, 8 and 1; the 9 behind the NUL is neither a value
  // nor reported.
  DataFile data(
      std::string("5\r\n6\x04"
                  "7\n8\0 9\n1 2\r\n",
                  17));
  Checked c = check("input: " + data.path() + "\nconst: v[1:5]\nvar: x\nmax: v[1] x;\n");
  EXPECT_EQ(c.status, 1);
  // Comparing the whole output also shows that the first four lines gave nothing. The quoted text
  // is ' 2' without the carriage return.
  EXPECT_EQ(c.out, data.path() +
                       ":5:2: warning: the value is read as '1' and the text ' 2' after it is "
                       "passed over; write one plain number a line (no thousands separators, a "
                       "point for decimals) [data-extra-text]\n");
}

TEST(Checker, ValuesLeftInADataFile) {
  DataFile data("1\n2\n\n# the last one\n3\n");
  std::string model = "input: " + data.path() + "\nconst: v[1:2]\nvar: x\nmax: v[1] x;\n";
  Checked c = check(model);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, data.path() +
                       ":5: warning: the values from this line on are never read: the model "
                       "declares fewer entries than the file holds, or a line too many shifts "
                       "every later value [data-left]\n");
  // Every value read, and comments after them: nothing left.
  model = "input: " + data.path() + "\nconst: v[1:3]\nvar: x\nmax: v[1] x;\n";
  EXPECT_EQ(check(model).status, 0);
}

TEST(Checker, TheModelThatDoesNotTranslateEndsWithStatusTwo) {
  // Column 14 is the '-' of -5. The translation's own message comes first and the note follows it,
  // both on the error output; the report stays empty.
  Checked c = check("const: low = -5\nvar: x\nmax: x;\n");
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err,
            "tarnflux:(null):1: cannot evaluate symbol \n"
            "<stdin>:1:14: note: no unary minus: write 0-5 [no-unary-minus]\n");
  // Without an explanation the translation's message stands alone.
  c = check("var: x\nmax: x;\ns.t.\nx <= (y);\n");
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.err, "tarnflux:(null):4: unexpected end of expression near y\n");
}

TEST(Checker, CommandLine) {
  Checked c = check("", {"--format=xml"});
  EXPECT_EQ(c.status, 2);
  // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
  // text after the first line open.
  EXPECT_EQ(c.err.rfind("tarnflux-check: unknown option --format=xml\n", 0), 0u);
  for (const char* help : {"--help", "-h", "-?"}) {
    c = check("", {help});
    EXPECT_EQ(c.status, 0) << help;
    EXPECT_EQ(c.out.rfind("Usage: tarnflux-check", 0), 0u) << help;
  }
  for (const char* version : {"--version", "-v"}) {
    c = check("", {version});
    EXPECT_EQ(c.status, 0) << version;
    EXPECT_EQ(c.out, "tarnflux-check version 1.0\n") << version;
  }
  c = check("var: x\nmax: x;\n");
  EXPECT_EQ(c.status, 0);
  // The joined string is empty only if both outputs are.
  EXPECT_EQ(c.out + c.err, "");
}

// A report that cannot be written ends the check with status 2, not with
// the status of what it would have said.
TEST(Checker, AReportThatCannotBeWrittenFails) {
  // On Linux this device opens normally and then refuses every write for want of space, so the
  // failure comes while writing and not at fopen.
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::string err;
  int status;
  {
    InputStream in("var: x\nvar: y\nmax: x y;\n");  // a finding to report
    OutputSink out(full);
    OutputSink err_sink(&err);
    // Called directly because check() always writes to strings, which cannot show a failed write.
    status = check_main(in, out, err_sink, {"tarnflux-check"});
  }
  // Closed only after the block has ended the sink that writes to it.
  fclose(full);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "tarnflux-check: (null): write error\n");
}

TEST(Checker, JsonHasOneObjectALine) {
  Checked c = check("var: x\nvar: y\nmax: x y;\ns.t.\nx <= (0.\"1\\2.3);\n", {"--format=json"});
  EXPECT_EQ(c.status, 1);
  // Column 8 is the y, the second of the two names. The JSON form gives a count even when it is 1,
  // while the text form shows one only for repeats.
  EXPECT_EQ(c.out,
            "{\"file\": \"<stdin>\", \"line\": 3, \"column\": 8, \"code\": \"glued-items\", "
            "\"severity\": \"warning\", \"message\": \"'x' and 'y' stand side by side with no "
            "operator, and the lp model joins them into one name; write an operator between "
            "them\", \"count\": 1}\n");
}

TEST(Checker, RepeatsAreFoldedWithTheirCount) {
  // Only i = 1 goes wrong, with 1-2 = -1; i = 2 gives 0, which y declares. A single occurrence
  // carries no "(N times)".
  Checked c =
      check("index: i = 1:1000\nvar: x[i]\nvar: y[0:1000]\nmax: Sum([i]; x[i] - y[i-2]);\n");
  EXPECT_EQ(c.status, 1);
  // -1 becomes 0, -0 stays; the subscripts of i from 3 on are whole.
  EXPECT_EQ(c.out,
            "<stdin>:4:24: warning: the subscript -1 becomes 0 (subscripts are rounded, "
            "negative ones up); make it a whole number from 0 up [rounded-index]\n");
  // t/2 is a half for the 500 odd values of t from 1 to 1000. They share one place and code, so
  // one line must stand for them all, which the newline count below confirms.
  c = check("index: t = 1:1000\nvar: z[t]\nmax: Sum([t]; z[t/2]);\n");
  EXPECT_NE(c.out.find("(500 times) [rounded-index]\n"), std::string::npos) << c.out;
  EXPECT_EQ(std::count(c.out.begin(), c.out.end(), '\n'), 1);
}

TEST(Checker, SummaryCountsWhatTheLpModelHolds) {
  DataFile data("2\n3\n");
  // The rows are r and the two of x[i] <= 1; the int statement adds none, and r: names a row, so
  // only x_1 and x_2 are columns. The terms are 2 in the objective, 2 in r and 1 in each bound, 6
  // in all. Of the constants, n is set in the model and c_1 and c_2 come from the data file.
  std::string model = "input: " + data.path() +
                      "\nindex: i = 1:2\nconst: c[i]\nconst: n = 4\nvar: x[i]\nvar: r:\n"
                      "max: Sum([i]; c[i] x[i]);\ns.t.\nr: x[1] + x[2] <= n;\n"
                      "ForAll([i]; x[i] <= 1);\nForAll([i]; int x[i]);\n";
  Checked c = check(model, {"--summary"});
  EXPECT_EQ(c.status, 0) << c.out << c.err;
  EXPECT_EQ(c.out,
            "summary: 3 rows, 2 columns (2 integer), 6 nonzero terms; constants: 1 in the "
            "model, 2 from " +
                data.path() + "\n");
  c = check(model, {"--summary", "--format=json"});
  EXPECT_EQ(c.out,
            "{\"summary\": {\"rows\": 3, \"columns\": 2, \"integer_columns\": 2, "
            "\"terms\": 6, \"constants\": {\"model\": 1, \"" +
                data.path() + "\": 2}}}\n");
}

TEST(Checker, ACommentIgnoresTheCodesItNames) {
  const char* kModel =
      "index: i = 1:3\nvar: x\nvar: z\nvar: y[i]\n"
      "max: x - Sum([i]; y[i]);  # check: ignore sign-before-sum\n"
      "s.t.\n"
      "x - Sum([i]; y[i]) + x z <= 3; # check: ignore glued-items, sign-before-sum\n"
      "x - Sum([i]; y[i]) + x z <= 3; # check: ignore glued-items\n";
  Checked c = check(kModel);
  EXPECT_EQ(c.status, 1);
  std::vector<Seen> seen = findings_in(c.out);
  ASSERT_EQ(seen.size(), 1u) << c.out;
  EXPECT_EQ(seen[0].code, "sign-before-sum");
  EXPECT_EQ(seen[0].line, 8);
}

}  // namespace

}  // namespace tarnflux
