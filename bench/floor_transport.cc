// The floor: a program that writes the lp model of the transportation
// family of gen_models.py, byte for byte as tarnflux writes it, and does
// nothing else. It knows the model in advance, so what it costs is about
// what writing those bytes costs; tarnflux's time is set against it.
//
//     floor_transport I J [OUT]     OUT defaults to standard output
//
// It needs only the standard library and POSIX write(); on its own:
//
//     g++ -std=c++20 -O2 -static -o floor_transport bench/floor_transport.cc
//
// Linked statically it starts some 0.7 ms sooner than with the shared C++
// library, which counts at small sizes.
//
// The model: cost[i,j] = 1 + (i-j)^2, supply[i] = J + i,
// demand[j] = I + J + 1 - j, all whole numbers, which the lp model writes
// as their digits and ".000000". The objective's terms are "C*x_i_j", the
// rows' are "x_i_j", every term but a statement's last ends in "+\n".
//
// Every text comes from a table made before the first byte: the objective
// term's head "C.000000*x" per distance |i-j|, and "_v" per index value in a
// slot of fixed width, so that a piece is one fixed-size copy of its slot,
// after which the end moves on by the piece's true length. The output grows
// in one buffer that goes out in large writes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Slots of fixed width: a slot's bytes are copied whole, its length says
// how many of them count.
template <size_t Width>
struct Texts {
  std::vector<char> bytes;
  std::vector<uint8_t> lengths;

  explicit Texts(size_t count) : bytes(count * Width), lengths(count) {}
  char* slot(size_t k) { return bytes.data() + k * Width; }
  // Copies the whole slot to `out` and returns the end of its text.
  char* put(char* out, size_t k) const {
    std::memcpy(out, bytes.data() + k * Width, Width);
    return out + lengths[k];
  }
};

// The decimal digits of `v` at `out`; returns their end.
char* put_whole(char* out, uint64_t v) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// The text of a whole number as "%f" writes it.
char* put_fixed(char* out, uint64_t v) {
  out = put_whole(out, v);
  std::memcpy(out, ".000000", 7);
  return out + 7;
}

class Output {
 public:
  // Room after the end that one statement's last term and its right-hand
  // side may use before the next check.
  static constexpr size_t kSlack = 256;
  static constexpr size_t kChunk = size_t{1} << 20;

  // Not cleared: a page is touched only when the output reaches it.
  explicit Output(int fd)
      : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kChunk + kSlack)) {}
  char* end() { return buffer_.get() + used_; }
  // Takes the text up to `end`; writes the buffer out once it holds a chunk.
  void commit(char* end) {
    used_ = static_cast<size_t>(end - buffer_.get());
    if (used_ >= kChunk) flush();
  }
  void flush() {
    const char* p = buffer_.get();
    while (used_ > 0) {
      ssize_t n = write(fd_, p, used_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::perror("floor_transport: write");
        std::exit(1);
      }
      p += n;
      used_ -= static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
};

constexpr size_t kSuffixWidth = 16;  // "_2147483647+\n"
constexpr size_t kHeadWidth = 32;    // "8100000000000001.000000*x"

// Reads a size of 1 .. 90 000 000: past that, 1 + (i-j)^2 is no longer
// exact in a double, as tarnflux works it out.
bool read_size(const char* text, uint64_t& v) {
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || n < 1 || n > 90000000)
    return false;
  v = n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t I = 0, J = 0;
  if ((argc != 3 && argc != 4) || !read_size(argv[1], I) || !read_size(argv[2], J)) {
    std::fprintf(stderr, "usage: floor_transport I J [OUT]   (1 <= I, J <= 90000000)\n");
    return 2;
  }
  int fd = 1;
  if (argc == 4) {
    fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      std::perror(argv[3]);
      return 1;
    }
  }

  // "_v" per index value v, and the same followed by "+\n", the text that
  // ends a name of x and its term.
  uint64_t values = I > J ? I : J;
  Texts<kSuffixWidth> index(values + 1), last_index(values + 1);
  for (uint64_t v = 1; v <= values; ++v) {
    char* s = index.slot(v);
    s[0] = '_';
    char* e = put_whole(s + 1, v);
    index.lengths[v] = static_cast<uint8_t>(e - s);
    std::memcpy(last_index.slot(v), s, kSuffixWidth);
    std::memcpy(last_index.slot(v) + (e - s), "+\n", 2);
    last_index.lengths[v] = static_cast<uint8_t>(e - s + 2);
  }
  // "C.000000*x" per distance d = |i-j|, C = 1 + d^2.
  Texts<kHeadWidth> head(values);
  for (uint64_t d = 0; d < values; ++d) {
    char* s = head.slot(d);
    char* e = put_fixed(s, 1 + d * d);
    std::memcpy(e, "*x", 2);
    head.lengths[d] = static_cast<uint8_t>(e + 2 - s);
  }

  // A statement's last term is written apart from the loop, with the text
  // that ends the statement in place of "+\n".
  Output out(fd);
  char* p = out.end();
  std::memcpy(p, "min: ", 5);
  p += 5;
  for (uint64_t i = 1; i <= I; ++i) {
    for (uint64_t j = 1; j <= J; ++j) {
      p = head.put(p, i > j ? i - j : j - i);
      p = index.put(p, i);
      if (i == I && j == J) break;
      p = last_index.put(p, j);
      out.commit(p);
      p = out.end();
    }
  }
  p = index.put(p, J);
  std::memcpy(p, ";\n", 2);
  out.commit(p + 2);

  // A row of `count` terms, the k-th x_a_b for (a, b) = name_of(k), then
  // `relation` and the right-hand side.
  auto row = [&](uint64_t count, auto name_of, const char* relation, uint64_t rhs) {
    char* q = out.end();
    for (uint64_t k = 1;; ++k) {
      auto [a, b] = name_of(k);
      *q = 'x';
      q = index.put(q + 1, a);
      if (k == count) {
        q = index.put(q, b);
        break;
      }
      q = last_index.put(q, b);
      out.commit(q);
      q = out.end();
    }
    std::memcpy(q, relation, 2);
    q = put_fixed(q + 2, rhs);
    std::memcpy(q, ";\n", 2);
    out.commit(q + 2);
  };
  for (uint64_t i = 1; i <= I; ++i)
    row(
        J,
        [i](uint64_t j) {
          return std::pair{i, j};
        },
        "<=", J + i);
  for (uint64_t j = 1; j <= J; ++j)
    row(
        I,
        [j](uint64_t i) {
          return std::pair{i, j};
        },
        ">=", I + J + 1 - j);
  out.flush();
  if (fd != 1 && close(fd) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
