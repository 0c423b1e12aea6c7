#include <gtest/gtest.h>

#include <string>

#include "run_in_process.h"

using namespace tarnflux;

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

}  // namespace
