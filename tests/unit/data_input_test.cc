#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_in_process.h"
#include "temp_file.h"

using namespace tarnflux;

using namespace std::literals;

namespace {

// A value as a data line or a prompt reply writes it, and what the lp model
// then holds for it; none when the text is refused.
struct Form {
  const char* text;
  const char* written;
};

const Form kForms[] = {
    {"10", "10.000000"},   {"-3", "-3.000000"},    {"+4", "4.000000"},     {".5", "0.500000"},
    {"-.25", "-0.250000"}, {"2.5e1", "25.000000"}, {"1e3", "1000.000000"}, {"5.", "5.000000"},
    {"1e", "1.000000"},    {"7 8", "7.000000"},    {"6kg", "6.000000"},    {"inf", nullptr},
    {"-inf", nullptr},     {"infinity", nullptr},  {"nan", nullptr},       {"NAN", nullptr},
    {"0x10", nullptr},     {"0x1p3", nullptr},     {"1e400", nullptr},     {"-1e400", nullptr},
    {"-", nullptr},        {".", nullptr},         {"e5", nullptr},
};

TEST(DataInput, NumberFormsOnADataLine) {
  for (const Form& form : kForms) {
    std::string text = form.text;
    Outcome o = translate("const: a\nvar: x\n" + text + "\nmax: a x;\n");
    if (form.written != nullptr) {
      EXPECT_EQ(o.out, "max: " + std::string(form.written) + "x;\n") << text;
      EXPECT_EQ(o.err, "") << text;
      EXPECT_EQ(o.status, 0) << text;
    } else {
      EXPECT_EQ(o.out, "") << text;
      EXPECT_EQ(o.err, "tarnflux:(null):1: " + text + ": data input error\n") << text;
      EXPECT_EQ(o.status, 1) << text;
    }
  }
}

TEST(DataInput, NumberFormsAtAPrompt) {
  for (const Form& form : kForms) {
    std::string text = form.text;
    // After a refused reply the comment line is the second, failing reply;
    // after an accepted one it is a comment of the model.
    Outcome o = translate("input: ?\nconst: a\nvar: x\n" + text + "\n# no number\nmax: a x;\n");
    if (form.written != nullptr) {
      EXPECT_EQ(o.out, "a ? max: " + std::string(form.written) + "x;\n") << text;
      EXPECT_EQ(o.status, 0) << text;
    } else {
      EXPECT_EQ(o.out, "a ? input error, second error quits\na ? ") << text;
      EXPECT_EQ(o.status, 1) << text;
    }
    EXPECT_EQ(o.err, "") << text;
  }
}

// A data file, read where its lines stand in its loaded text, gives the
// values and the messages that the same bytes give on standard input, read
// line by line: blank and comment lines, every kind of line end, NUL bytes,
// long lines, bad lines and a source that runs out.
TEST(DataInput, AFileReadsAsStandardInputDoes) {
  struct Case {
    std::string data;
    const char* outcome;  // what the lp model or the message shows
  };
  const std::vector<Case> cases = {
      {"1\r\n \x04@2\r\n\r\n#c\n;d\n3\n", "max: 1.000000x+\n2.000000x+\n3.000000x;\n"},
      {"1\n2\0 9\n\0 5\n6"s, "max: 1.000000x+\n2.000000x+\n6.000000x;\n"},
      {"1\n2\n\x0c\n5\n", "(null):3: \x0c: data input error"},
      {"2e\n3\n4+\n", "max: 2.000000x+\n3.000000x+\n4.000000x;\n"},
      {"1\n \n2\n\t\x04"
       "3",
       "max: 1.000000x+\n2.000000x+\n3.000000x;\n"},
      {"1\n\x0b"
       "7\n3 kg\x04",
       "max: 1.000000x+\n7.000000x+\n3.000000x;\n"},
      {std::string(40, ' ') + "4\0x\x04 5\n"s + std::string(40, '@') + "\x04\t6\r\n",
       "max: 4.000000x+\n5.000000x+\n6.000000x;\n"},
      {"1\n2\n\t@x25\0 7\r\n"s, "(null):3: x25: data input error"},
      {"1\n2\n" + std::string(50, ' ') + "bad\r\r\n", "(null):3: bad: data input error"},
      {"1\n\n# only comments\n", "(null):4: (null): data input error"},
      {"", "(null):1: (null): data input error"},
  };
  TempFile from_stdin("stdin_model.ixm", "const: a\nb\nc\nvar: x\nmax: a x + b x + c x;\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Outcome live = run_in_process({from_stdin.path()}, c.data);
    TempFile data("values.dat", c.data);
    std::string data_path = data.path();
    TempFile from_file("file_model.ixm",
                       "input: " + data_path + "\nconst: a\nb\nc\nvar: x\nmax: a x + b x + c x;\n");
    Outcome loaded = run_in_process({from_file.path()}, "");
    std::string shown = live.status == 0 ? live.out : live.err;
    EXPECT_NE(shown.find(c.outcome), std::string::npos) << shown;
    EXPECT_EQ(loaded.status, live.status);
    EXPECT_EQ(loaded.out, live.out);
    std::string err = loaded.err;
    if (size_t at = err.find(data_path); at != std::string::npos) {
      err.replace(at, data_path.size(), "(null)");
    }
    EXPECT_EQ(err, live.err);
  }
}

}  // namespace
