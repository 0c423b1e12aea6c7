// Numbers kept for places of the statement buffer (what was learnt about the
// text at each), with the list of places used, so that forgetting them all
// when a new statement is read costs only what was used.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnflux {

class PlaceMap {
 public:
  static bool contains(std::span<const char> buffer, const char* text) {
    return text >= buffer.data() && text < buffer.data() + buffer.size();
  }
  // What is kept for `text`; 0 when nothing is, or when it lies outside.
  int32_t get(std::span<const char> buffer, const char* text) const {
    if (!contains(buffer, text)) return 0;
    size_t place = static_cast<size_t>(text - buffer.data());
    return place < at_.size() ? at_[place] : 0;
  }
  // Keeps `value` (not 0) for `text`, a place of the buffer. The places grow
  // with the longest statement read so far.
  void set(std::span<const char> buffer, const char* text, int32_t value) {
    assert(contains(buffer, text) && value != 0);
    if (at_.size() < buffer.size()) at_.resize(buffer.size(), 0);
    size_t place = static_cast<size_t>(text - buffer.data());
    if (at_[place] == 0) used_.push_back(place);
    at_[place] = value;
  }
  void clear() {
    for (size_t place : used_) at_[place] = 0;
    used_.clear();
  }

 private:
  std::vector<int32_t> at_;
  std::vector<size_t> used_;
};

}  // namespace tarnflux
