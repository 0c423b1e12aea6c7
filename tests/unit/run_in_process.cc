#include "run_in_process.h"

#include "driver/context.h"
#include "driver/driver.h"

Outcome run_in_process(const std::vector<std::string>& args, const std::string& in) {
  Outcome outcome;
  InputStream input(in);
  int status;
  {
    OutputSink out(&outcome.out);
    OutputSink err(&outcome.err);
    Context ctx(input, out, err);
    std::vector<std::string> argv{"tarnflux"};
    argv.insert(argv.end(), args.begin(), args.end());
    status = tarnflux_main(ctx, argv);
  }
  outcome.status = status;
  return outcome;
}
