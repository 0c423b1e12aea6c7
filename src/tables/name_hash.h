// The hash of names that every table of a run uses. Names come from the
// model text, so the hash is keyed by a seed drawn for the run: text written
// without knowing the seed cannot pick names that share a hash. What the
// tables find never depends on the seed, only how fast they find it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnflux {

// The key of the hash: a point at which a name, read as a polynomial with
// its bytes as coefficients, is evaluated modulo the prime 2^61 - 1, and a
// value mixed into the result. Two different names of at most n bytes have
// the same polynomial value at fewer than n of the 2^61 - 1 points; the mix
// that follows is one-to-one and spreads the value over every bit.
struct NameHash {
  uint64_t point = 0;
  uint64_t mix = 0;
};

// The seed of tests and the fuzzer, which must run the same way every time.
inline constexpr uint64_t kFixedHashSeed = 0x7461726e666c7578ull;

// The key that `seed` gives.
NameHash name_hash_key(uint64_t seed);

// A seed that outside text cannot know: from the system's random source.
uint64_t random_hash_seed();

inline constexpr uint64_t kHashPrime = (uint64_t{1} << 61) - 1;

// The polynomial value of the empty name; a name's value goes on from that
// of its first bytes, so the values of all beginnings of a name come in one
// pass.
inline constexpr uint64_t kHashStart = 1;

// The value after one more byte. Kept below 2^61 + 3, congruent to the
// exact value.
inline uint64_t hash_step(const NameHash& key, uint64_t value, unsigned char byte) {
  unsigned __int128 product = static_cast<unsigned __int128>(value) * key.point;
  uint64_t low = static_cast<uint64_t>(product) & kHashPrime;
  uint64_t high = static_cast<uint64_t>(product >> 61);
  uint64_t sum = low + high + byte;
  return (sum & kHashPrime) + (sum >> 61);
}

// The hash of the name whose polynomial value is `value`.
inline uint64_t hash_finish(const NameHash& key, uint64_t value) {
  while (value >= kHashPrime) value -= kHashPrime;
  // The finaliser of SplitMix64: one-to-one on 64-bit values.
  uint64_t z = value + key.mix;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline uint64_t name_hash(const NameHash& key, std::string_view name) {
  uint64_t value = kHashStart;
  for (unsigned char c : name) value = hash_step(key, value, c);
  return hash_finish(key, value);
}

// A hash functor for the standard containers, keyed for the run; it takes
// views and strings alike.
struct NameHasher {
  using is_transparent = void;
  NameHash key;
  size_t operator()(std::string_view name) const { return name_hash(key, name); }
};

}  // namespace tarnflux
