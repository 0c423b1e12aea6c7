/*
 * Sets up the process before wrapping the standard streams, so closed descriptors are already
 * filled when check_main() runs.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "check/check_run.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  using namespace tarnflux;
  prepare_process();
  std::vector<std::string> args(argv, argv + argc);
  InputStream in(stdin);
  OutputSink out(stdout);
  OutputSink err(stderr);
  return check_main(in, out, err, args);
}
