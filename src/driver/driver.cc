#include "driver/driver.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <new>
#include <string_view>

#include "base/diagnostics.h"
#include "data/data_input.h"
#include "driver/context.h"
#include "input/statement_scanner.h"
#include "output/model_phase.h"
#include "symbols/declarations_phase.h"

namespace tarnflux {

namespace {

constexpr const char* kVersion = "1.0";

// True when the name ends in ".ixm", in any case.
bool names_ixm_model(std::string_view name) {
  constexpr std::string_view kSuffix = ".ixm";
  if (name.size() < kSuffix.size()) return false;
  std::string_view end = name.substr(name.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != kSuffix[i]) return false;
  }
  return true;
}

// Takes the arguments from left to right, opening each file as it is met.
// Returns the exit status, or -1 when the translation is to run.
int parse_command_line(Context& ctx, const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-?" || arg == "-h" || arg == "--help") {
      usage(ctx);
      return 0;
    }
    if (arg == "-v" || arg == "--version") {
      ctx.stdout_sink.printf("Version %s\n", kVersion);
      return 0;
    }
    if (arg == "-q") {
      ctx.quiet = 1;
    } else if (ctx.files.model_input == nullptr) {
      set_model_input(ctx, ctx.files, line_file_open(ctx, arg.c_str(), "r"));
      if (ctx.files.model_input == nullptr) return 1;
    } else if (ctx.files.model_output == nullptr) {
      if (same_file(ctx.files.model_input.get(), arg.c_str())) {
        report_plain(ctx, "%s: %s: output file is the model file\n", ctx.program_name.c_str(),
                     arg.c_str());
        return 1;
      }
      // Names swapped on the command line would write the lp model over the
      // model: an output named as a model is refused before it is touched.
      if (names_ixm_model(arg)) {
        report_plain(ctx, "%s: %s: output file is an ixm model\n", ctx.program_name.c_str(),
                     arg.c_str());
        return 1;
      }
      set_model_output(ctx.files, ctx, line_file_open(ctx, arg.c_str(), "w"));
      if (ctx.files.model_output == nullptr) return 1;
    }
    // a third file name is ignored
  }
  if (ctx.files.model_input == nullptr) set_model_input(ctx, ctx.files, line_file_stdin(ctx));
  if (ctx.files.model_output == nullptr) set_model_output(ctx.files, ctx, line_file_stdout(ctx));
  return -1;
}

// Runs `step` and gives its status; a heap exhausted where no table
// reports it ends the run here, its size unknown.
template <typename Step>
int reporting_exhausted_heap(Context& ctx, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    report_plain(ctx, "Out of memory (%li)\n", 0L);
    return 1;
  }
}

struct Job {
  Context* ctx;
  int status;
};

void* run_job(void* data) {
  Job* job = static_cast<Job*>(data);
  job->status = reporting_exhausted_heap(*job->ctx, [job] { return run(*job->ctx) ? 0 : 1; });
  return nullptr;
}

// AddressSanitizer gives every frame red zones, and the translation's
// frames take about ten times the stack they take in a release build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The deepest path of a level of nesting (a body replayed inside a Sum or
// ForAll, an If inside one, a subscript) takes at most 0.7 KB of stack in a
// release build, 1.6 KB unoptimised and 7.5 KB under AddressSanitizer
// (bench/stack_levels.py measures each form). 64 MB is four times what the
// deepest statement needs unoptimised; the sanitizer's stack has twice.
constexpr size_t kStackSize =
    kAddressSanitizer ? kMaxNesting * (size_t{16} << 10) : size_t{64} << 20;

// A statement may nest brackets kMaxNesting deep, each level a few frames
// of recursion, so the run takes place on a thread with room for that; the
// caller waits. Without such a thread the run does not start: a smaller
// stack could overflow on an accepted model. The command line is read
// before, on the caller's stack, so that the flags and the files' messages
// need no more memory than they use.
int run_on_large_stack(Context& ctx) {
  Job job{&ctx, 1};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attributes, kStackSize) == 0 &&
                   pthread_create(&thread, &attributes, run_job, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (started) {
      pthread_join(thread, nullptr);
      return job.status;
    }
  }
  // Nothing was translated: an lp model file that was there stays as it was.
  if (ctx.files.model_output->owned_out != nullptr) ctx.files.model_output->out->keep_file();
  report_plain(ctx, "Out of memory (%li)\n", static_cast<long>(kStackSize));
  return 1;
}

}  // namespace

void prepare_process() {
  // A standard stream that is closed would hand its number to the next file
  // opened, and the lp model or a prompt could land in the wrong file. Such
  // a stream gets a descriptor that fails every use instead, so that
  // reading it is a read error and writing it a write error.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);  // takes the lowest free number
    }
  }
  // A file grown past the size limit is a write error, reported as on a
  // full disk, not a death without a word. A closed pipe still ends the run
  // quietly, as for every filter.
  signal(SIGXFSZ, SIG_IGN);
}

void usage(Context& ctx) {
  ctx.stdout_sink.printf(
      "tarnflux version %s\n"
      "Usage:\n"
      "tarnflux [flags] [f1] [f2]\n"
      "flags (do not mix):\n"
      "  -?     print this help\n"
      "  --help print this help\n"
      "  -v  print version number\n"
      "  -q  quiet (no warnings of undeclared variables)\n"
      "f1 = ixm model\n"
      "f2 = lp model\n"
      "if f1 is not given, the ixm model is read from stdin\n"
      "if f2 is not given, the lp model is output to stdout\n"
      "data for the model is read by default from stdin\n",
      kVersion);
}

bool run(Context& ctx) {
  ctx.suffixes.keeps = !ctx.plain;
  set_data_source(ctx, ctx.data, ctx.files, "");
  char* cursor = nullptr;
  int section = 0;
  if (!declarations_phase(ctx, ctx.files, ctx.data, cursor, section)) return false;
  // An lp model that can no longer be written (a full disk, a limit on the
  // size of files) is not translated on to its end: the run ends with the
  // write error at once.
  ctx.files.model_output->out->end_work_on_failure(&ctx.work_left);
  return model_phase(ctx, ctx.files, cursor, section);
}

int tarnflux_main(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) ctx.program_name = base_name(args[0].c_str());
  int status = reporting_exhausted_heap(ctx, [&] { return parse_command_line(ctx, args); });
  if (status < 0) status = run_on_large_stack(ctx);
  // The lp model is complete only once it is on disk: a failed write fails
  // the run, also when the translation itself succeeded.
  bool stdout_reported = false;
  if (ctx.files.model_output != nullptr) {
    OutputSink& out = *ctx.files.model_output->out;
    bool written = ctx.files.model_output->owned_out != nullptr ? out.close() : out.flush();
    if (!written) {
      report_plain(ctx, "%s: %s: write error\n", ctx.program_name.c_str(),
                   display_name(ctx.files.model_output.get()));
      status = 1;
      stdout_reported = &out == &ctx.stdout_sink;
    }
  }
  // The usage text, the version and the prompts are output too.
  if (!ctx.stdout_sink.flush() && !stdout_reported) {
    report_plain(ctx, "%s: (null): write error\n", ctx.program_name.c_str());
    status = 1;
  }
  ctx.stderr_sink.flush();
  return status;
}

}  // namespace tarnflux
