#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/context.h"
#include "driver/driver.h"

namespace {

// A standard stream that is closed would hand its number to the next file
// opened, and the lp model or a prompt could land in the wrong file. Such a
// stream gets a descriptor that fails every use instead, so that reading it
// is a read error and writing it a write error.
void hold_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);  // takes the lowest free number
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarnflux;
  hold_closed_standard_streams();
  // A file grown past the size limit is a write error, reported as on a
  // full disk, not a death without a word. A closed pipe still ends the run
  // quietly, as for every filter.
  signal(SIGXFSZ, SIG_IGN);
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
