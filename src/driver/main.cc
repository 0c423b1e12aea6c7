#include <cstdio>
#include <string>
#include <vector>

#include "driver/context.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  InputStream in(stdin);
  OutputSink out(stdout);
  OutputSink err(stderr);
  Context ctx(in, out, err);
  return tarnflux_main(ctx, args);
}
