/*
 * Settles the options first, so that help, version or a wrong argument ends the run before any
 * model is read. The translation then runs in a block of its own, with a Checker set as
 * ctx.observer collecting findings while tarnflux_main works. Findings and counts are copied out
 * of that block, since the checker dies with it, and the report is written from the copies. The
 * status is decided last, after the flush of out has shown whether the report was delivered.
 */
#include "check/check_run.h"

#include <optional>

#include "base/diagnostics.h"
#include "check/checker.h"
#include "check/report.h"
#include "data/data_input.h"
#include "driver/context.h"
#include "driver/driver.h"

namespace tarnflux {

namespace {

constexpr const char* kUsage =
    "Usage: tarnflux-check [-q] [--format=gcc|json] [--summary] [model.ixm]\n"
    "Translates the model as tarnflux does, throws the lp model away and reports\n"
    "each place where the translation does something other than the text suggests.\n"
    "  -q              no undeclared-variable warnings of the translation\n"
    "  --format=gcc    FILE:LINE:COL: warning: MESSAGE [CODE] (the default)\n"
    "  --format=json   one JSON object a line\n"
    "  --summary       end with a line of counts: rows, columns, integer columns,\n"
    "                  nonzero terms, and the constants' values by source\n"
    "  -h, --help      print this help\n"
    "  --version       print the version number\n"
    "The model is read from standard input when no file is named.\n"
    "Exit status: 0 nothing found, 1 findings, 2 the model does not translate.\n";

struct Options {
  bool quiet = false;
  ReportFormat format = ReportFormat::kGcc;
  bool summary = false;
  std::optional<std::string> model;
};

// The options, or none after a message (the status then in `status`).
std::optional<Options> parse_options(OutputSink& out, OutputSink& err,
                                     const std::vector<std::string>& args, int& status) {
  Options options;
  // Arguments are taken in order and the first one that ends the run wins: with "--help --bogus"
  // the help is printed and the status is 0, and the unknown option is never looked at.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h" || arg == "-?") {
      out.write(kUsage);
      status = 0;
      return std::nullopt;
    }
    if (arg == "--version" || arg == "-v") {
      out.write("tarnflux-check version 1.0\n");
      status = 0;
      return std::nullopt;
    }
    if (arg == "-q") {
      options.quiet = true;
    } else if (arg == "--format=gcc") {
      options.format = ReportFormat::kGcc;
    } else if (arg == "--format=json") {
      options.format = ReportFormat::kJson;
    } else if (arg == "--summary") {
      // The size test lets a lone "-" through, which is then taken as a model name like any other
      // word.
      options.summary = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      err.printf("tarnflux-check: unknown option %s\n", arg.c_str());
      err.write(kUsage);
      status = 2;
      return std::nullopt;
    } else if (!options.model) {
      options.model = arg;
    } else {
      err.printf("tarnflux-check: one model at a time: %s\n", arg.c_str());
      status = 2;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int check_main(InputStream& in, OutputSink& out, OutputSink& err,
               const std::vector<std::string>& args) {
  int status = 0;
  std::optional<Options> options = parse_options(out, err, args, status);
  if (!options) {
    out.flush();
    err.flush();
    return status;
  }
  // The translation writes the lp model to a sink that keeps nothing.
  std::string nothing;
  // Declared outside the block below because the context's output file keeps a pointer to it, so
  // it has to outlive the context.
  OutputSink discard(&nothing, 0);
  int translated;
  std::vector<Finding> findings;
  Summary summary;
  {
    Context ctx(in, out, err, random_hash_seed());
    ctx.plain = true;  // every rule read from the text, where the checker listens
    auto output = line_file_new(nullptr);
    output->out = &discard;
    set_model_output(ctx.files, ctx, std::move(output));
    // Declared after ctx, so it is destroyed before it. The name given here is the file shown in
    // findings about the model text.
    Checker checker(ctx, options->model ? *options->model : std::string("<stdin>"),
                    options->summary);
    ctx.observer = &checker;
    std::vector<std::string> driver_args{"tarnflux"};
    if (options->quiet) driver_args.push_back("-q");
    if (options->model) driver_args.push_back(*options->model);
    translated = tarnflux_main(ctx, driver_args);
    // Asked only after a full translation: one that stopped early leaves values unread for that
    // reason alone. The checker must still be attached at this point.
    if (translated == 0) note_unread_values(ctx, ctx.data);
    // A row is judged when something after it closes it, so the last row of the model needs this
    // call before the findings are copied.
    checker.finish();
    ctx.observer = nullptr;
    findings = checker.findings();
    summary = checker.summary();
  }
  write_findings(out, findings, options->format, false);
  if (options->summary && translated == 0) write_summary(out, summary, options->format);
  bool found = false;
  // Notes are left out of the decision, so a run that yields nothing but notes still returns 0.
  for (const Finding& f : findings) found = found || !f.note;
  if (translated != 0) {
    // tarnflux's message is out; what the checker knows of it follows.
    write_findings(err, findings, options->format, true);
  }
  if (!out.flush()) {
    // A report that did not reach its reader tells nothing: no status of 0 or 1.
    err.write("tarnflux-check: (null): write error\n");
    err.flush();
    return 2;
  }
  err.flush();
  // A failed translation outranks findings: status 2 is returned even when warnings were reported
  // too.
  if (translated != 0) return 2;
  return found ? 1 : 0;
}

}  // namespace tarnflux
