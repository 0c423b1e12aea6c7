#include <cstdio>
#include <string>
#include <vector>

#include "driver/context.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  using namespace tarnflux;
  prepare_process();
  std::vector<std::string> args(argv, argv + argc);
  InputStream in(stdin);
  OutputSink out(stdout);
  OutputSink err(stderr);
  Context ctx(in, out, err, random_hash_seed());
#ifdef TARNFLUX_PLAIN
  ctx.plain = true;  // the test build that checks every cache against the text
#endif
  return tarnflux_main(ctx, args);
}
