/*
 * Carves aligned pieces from the current chunk by moving a pointer forward; when a request does
 * not fit, a new chunk is started and the rest of the old one stays unused.
 */
#include "tables/chunk_pool.h"

#include <sys/mman.h>

#include <new>

namespace tarnflux {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

std::unique_ptr<char, FreeMemory> allocate_large(size_t bytes) {
  void* memory;
  if (bytes >= kHugePage) {
    // aligned_alloc wants a multiple of the alignment, hence the rounding: 3 MiB becomes 4 MiB.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    memory = std::aligned_alloc(kHugePage, bytes);
    if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);  // advice only
  } else {
    memory = std::malloc(bytes > 0 ? bytes : 1);
  }
  if (memory == nullptr) throw OutOfMemory(bytes);
  return std::unique_ptr<char, FreeMemory>(static_cast<char*>(memory));
}

void* ChunkPool::allocate(size_t bytes, size_t align) {
  // The distance to the next multiple of `align`: an address ending in 5 with align 8 gives 3.
  size_t skip = static_cast<size_t>(-reinterpret_cast<uintptr_t>(next_) & (align - 1));
  if (next_ == nullptr || skip + bytes > room_) {
    // Chunks double up to a huge page, so a small model takes little memory.
    size_t size = chunk_size_;
    if (chunk_size_ < kHugePage) chunk_size_ *= 2;
    if (size < bytes) size = bytes;
    chunks_.push_back(allocate_large(size));
    next_ = chunks_.back().get();
    room_ = size;
    skip = 0;
  }
  void* at = next_ + skip;
  next_ += skip + bytes;
  room_ -= skip + bytes;
  return at;
}

}  // namespace tarnflux
