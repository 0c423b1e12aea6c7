// Measures the stack one translation uses. The thread that the driver
// starts for the translation gets a region of fresh pages from here, in
// place of the stack it asks for; after the run, the pages it touched are
// counted from the top down.
//
//     stack_use [--plain] MODEL    prints "status S stack BYTES"
//
// --plain runs with every cache off, as tarnflux_plain does.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/context.h"
#include "driver/driver.h"

namespace {

constexpr size_t kRegion = size_t{1} << 30;
char* region = nullptr;

}  // namespace

// The driver's only call of it, on the attributes of the translation's
// thread: that thread runs on the region instead.
extern "C" int pthread_attr_setstacksize(pthread_attr_t* attributes, size_t) {
  return pthread_attr_setstack(attributes, region, kRegion);
}

int main(int argc, char** argv) {
  using namespace tarnflux;
  bool plain = argc == 3 && std::string(argv[1]) == "--plain";
  if (argc != 2 && !plain) {
    std::fprintf(stderr, "usage: stack_use [--plain] MODEL\n");
    return 2;
  }
  void* mapped = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return 2;
  region = static_cast<char*>(mapped);
  madvise(region, kRegion, MADV_NOHUGEPAGE);  // pages counted one by one
  std::string nothing;
  InputStream in(nothing);
  OutputSink out(&nothing, 0);
  OutputSink err(stderr);
  int status;
  {
    Context ctx(in, out, err, random_hash_seed());
    ctx.plain = plain;
    status = tarnflux_main(ctx, {"tarnflux", argv[argc - 1], "/dev/null"});
  }
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(kRegion / page);
  if (mincore(region, kRegion, resident.data()) != 0) return 2;
  size_t lowest = resident.size();
  for (size_t p = resident.size(); p > 0; --p) {
    if (resident[p - 1] & 1) lowest = p - 1;
  }
  std::printf("status %d stack %zu\n", status, (resident.size() - lowest) * page);
  return 0;
}
