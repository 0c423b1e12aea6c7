// Memory for the millions of entries and names a big model declares: carved
// from chunks that grow to 2 MiB, for which the kernel is asked to use huge
// pages (far fewer page faults and TLB misses). Nothing is given back before
// the pool itself goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace tarnflux {

// The heap could not give `bytes`.
struct OutOfMemory : std::bad_alloc {
  explicit OutOfMemory(size_t n) : bytes(n) {}
  size_t bytes;
};

struct FreeMemory {
  void operator()(void* p) const { std::free(p); }
};

// `bytes` of memory, in huge pages when it is large enough to hold one;
// throws OutOfMemory when the heap is exhausted.
std::unique_ptr<char, FreeMemory> allocate_large(size_t bytes);

class ChunkPool {
 public:
  // `bytes` of storage aligned to `align` (a power of two, at most 16).
  void* allocate(size_t bytes, size_t align);

 private:
  std::vector<std::unique_ptr<char, FreeMemory>> chunks_;
  char* next_ = nullptr;
  size_t room_ = 0;
  size_t chunk_size_ = size_t{64} << 10;
};

}  // namespace tarnflux
