#include "tables/name_hash.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace tarnflux {

namespace {

// SplitMix64: each call gives the next value of a sequence that `state` seeds.
uint64_t split_mix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

NameHash name_hash_key(uint64_t seed) {
  NameHash key;
  // A point from 1 to 2^61 - 2; 0 would hash a name by its last byte alone.
  key.point = split_mix(seed) % (kHashPrime - 1) + 1;
  key.mix = split_mix(seed);
  return key;
}

uint64_t random_hash_seed() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  // No random source yet (early boot, a sandbox): the clock, the process
  // and where the stack lies are still unknown to the model's author.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t state = static_cast<uint64_t>(now.tv_sec) * 1000000007ull ^
                   static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(getpid()) << 40 ^
                   reinterpret_cast<uintptr_t>(&seed);
  return split_mix(state);
}

}  // namespace tarnflux
