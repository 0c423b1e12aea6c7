// libFuzzer target: one whole translation in-process per input, with the
// standard streams in memory and a work budget, under ASan and UBSan; then
// the same translation in the plain mode, every cache off, which must give
// the same bytes and status; and the plain translation once more with the
// checker listening, which must change nothing of it.
//
// Layout of an input (see README.md):
//   byte 0       options: bit 0 set reads the model from the file `m.ixm`,
//                clear reads it from standard input; bit 1 set adds -q
//   then         the model text
//   then \x01    the text of the data file `d` (absent: no such file)
//   then \x01    more standard input, after the model when the model is
//                read from there (data lines, prompt replies)
//
// The files live in a private directory that each run works in, so a model
// can name them (`input: d`, `input: m.ixm`). The program may read only
// names without '/' there: a name such as /dev/tty or /proc/self/fd/0 could
// block the run. That guard lives here, in a wrapper of fopen linked into
// this target alone; the program itself knows no such limit.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "check/report.h"
#include "data/data_input.h"
#include "driver/context.h"
#include "driver/driver.h"

using namespace tarnflux;

namespace {

constexpr char kSeparator = '\x01';
constexpr size_t kStreamLimit = size_t{1} << 20;  // bytes kept per output stream

// The work a run may do, in index-group steps. Legitimate models expand
// without end (`Sum([k = 1:2000000000]; x)`), and the plain mode reads a
// body again at every step, scanning each parenthesised value in it again
// at every level around it; so the text that bodies and ranges read costs
// steps too, one per kTextPerStep characters weighed by that depth. A long
// input may then spend the whole budget on one deep construct (a range of
// thousands of brackets, a body replayed at every level of a deep nesting),
// and every run stays well under a second at -max_len=12288.
constexpr int64_t kWorkBudget = 20000;
constexpr int64_t kTextPerStep = 512;

int original_dir = -1;   // where libFuzzer keeps its corpus and artifacts
int work_dir = -1;       // where each run reads and writes its files
bool show_runs = false;  // TARNFLUX_FUZZ_SHOW set: print each run's streams

void fail(const char* what) {
  perror(what);
  abort();
}

void write_file(const char* name, std::string_view text) {
  FILE* f = fopen(name, "wb");
  if (f == nullptr) fail(name);
  if (fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) fail(name);
}

std::string work_path;

void remove_work_dir() {
  unlinkat(work_dir, "m.ixm", 0);
  unlinkat(work_dir, "d", 0);
  rmdir(work_path.c_str());
}

bool in_run = false;

// One translation in the work folder, with its streams in memory.
// With `observed`, the checker listens and writes its report.
int translate(const std::vector<std::string>& args, const std::string& input, bool plain,
              std::string& out, std::string& err, bool observed = false) {
  in_run = true;
  int status;
  {
    InputStream in(input);
    OutputSink out_sink(&out, kStreamLimit);
    OutputSink err_sink(&err, kStreamLimit);
    Context ctx(in, out_sink, err_sink);
    ctx.work_left = kWorkBudget;
    ctx.text_per_step = kTextPerStep;
    ctx.plain = plain;
    Checker checker(ctx, "m.ixm", true);
    if (observed) ctx.observer = &checker;
    status = tarnflux_main(ctx, args);
    if (observed) {
      if (status == 0) note_unread_values(ctx, ctx.data);
      checker.finish();
      std::string report;
      OutputSink report_sink(&report, kStreamLimit);
      write_findings(report_sink, checker.findings(), ReportFormat::kJson, false);
      write_summary(report_sink, checker.summary(), ReportFormat::kGcc);
    }
  }
  in_run = false;
  return status;
}

// A relative path given to libFuzzer must survive the runs' change of
// directory: crash files are written while a run is in progress.
std::vector<std::string> absolute_args;
std::vector<char*> new_argv;

}  // namespace

extern "C" FILE* __real_fopen(const char* path, const char* mode);

// Only reading is limited: libFuzzer writes its crash files while a run is
// in progress, and the program writes no file that the harness did not name.
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  if (in_run && mode[0] == 'r' && strchr(path, '/') != nullptr) {
    errno = ENOENT;
    return nullptr;
  }
  return __real_fopen(path, mode);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  show_runs = getenv("TARNFLUX_FUZZ_SHOW") != nullptr;
  original_dir = open(".", O_RDONLY | O_DIRECTORY);
  if (original_dir < 0) fail("open .");
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarnflux-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  work_dir = open(pattern.c_str(), O_RDONLY | O_DIRECTORY);
  if (work_dir < 0) fail(pattern.c_str());
  work_path = pattern;
  atexit(remove_work_dir);

  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) fail("getcwd");
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-' && arg[0] != '/') arg = std::string(cwd) + "/" + arg;
    if (arg.rfind("-artifact_prefix=", 0) == 0) has_prefix = true;
    absolute_args.push_back(arg);
  }
  if (!has_prefix) absolute_args.push_back(std::string("-artifact_prefix=") + cwd + "/");
  for (std::string& arg : absolute_args) new_argv.push_back(arg.data());
  new_argv.push_back(nullptr);
  *argc = static_cast<int>(absolute_args.size());
  *argv = new_argv.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t cut = rest.find(kSeparator);
  std::string_view model = rest.substr(0, cut);
  bool has_data_file = cut != std::string_view::npos;
  std::string_view data_file, more_stdin;
  if (has_data_file) {
    rest.remove_prefix(cut + 1);
    cut = rest.find(kSeparator);
    data_file = rest.substr(0, cut);
    if (cut != std::string_view::npos) more_stdin = rest.substr(cut + 1);
  }

  if (fchdir(work_dir) != 0) fail("fchdir");
  const bool model_file = (options & 1) != 0;
  std::vector<std::string> args{"tarnflux"};
  if ((options & 2) != 0) args.push_back("-q");
  std::string input;
  if (model_file) {
    write_file("m.ixm", model);
    args.push_back("m.ixm");
  } else {
    unlink("m.ixm");
    input.assign(model);
  }
  input.append(more_stdin);
  if (has_data_file) {
    write_file("d", data_file);
  } else {
    unlink("d");
  }

  // The run is made twice, the second time with every cache off; both must
  // write the same bytes and end alike.
  std::string out, err, plain_out, plain_err;
  int status = translate(args, input, false, out, err);
  int plain_status = translate(args, input, true, plain_out, plain_err);
  std::string observed_out, observed_err;
  int observed_status = translate(args, input, true, observed_out, observed_err, true);
  if (fchdir(original_dir) != 0) fail("fchdir");
  if (show_runs) {
    fprintf(stderr, "--- status %d\n--- stdout\n", status);
    fwrite(out.data(), 1, out.size(), stderr);
    fprintf(stderr, "\n--- stderr\n");
    fwrite(err.data(), 1, err.size(), stderr);
    fprintf(stderr, "\n");
  }

  // Every run ends with status 0 or 1, and a failure says why: on standard
  // error, or in the two failures that standard output shows (the `debug:`
  // listing and a second bad reply at a prompt).
  if (observed_status != plain_status || observed_out != plain_out || observed_err != plain_err) {
    fprintf(stderr, "the checker changes the translation: status %d against %d\n", observed_status,
            plain_status);
    abort();
  }
  if (plain_status != status || plain_out != out || plain_err != err) {
    fprintf(stderr, "the plain mode differs: status %d against %d\n--- stdout\n", plain_status,
            status);
    fwrite(plain_out.data(), 1, plain_out.size(), stderr);
    fprintf(stderr, "\n--- stderr\n");
    fwrite(plain_err.data(), 1, plain_err.size(), stderr);
    fprintf(stderr, "\n");
    abort();
  }
  if (status != 0 && status != 1) {
    fprintf(stderr, "exit status %d\n", status);
    abort();
  }
  if (status == 1 && err.empty() && out.find("Indexes:\n") == std::string::npos &&
      out.find("input error, second error quits\n") == std::string::npos) {
    fprintf(stderr, "status 1 without a message\n");
    abort();
  }
  return 0;
}
