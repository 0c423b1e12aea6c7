// Numbers kept for places of the statement buffer (what was learnt about the
// text at each), with the list of places used, so that forgetting them all
// when a new statement is read costs only what was used.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnflux {

// The numbers lie in one window of places, from the first to the last kept,
// so that a long statement that keeps a number for few places (its bodies,
// the expressions of a group's ranges) costs room for those alone.
class PlaceMap {
 public:
  static bool contains(std::span<const char> buffer, const char* text) {
    return text >= buffer.data() && text < buffer.data() + buffer.size();
  }
  // What is kept for `text`; 0 when nothing is, or when it lies outside.
  int32_t get(std::span<const char> buffer, const char* text) const {
    if (!contains(buffer, text)) return 0;
    size_t at = static_cast<size_t>(text - buffer.data()) - first_;  // wraps below the window
    return at < at_.size() ? at_[at] : 0;
  }
  // Keeps `value` (not 0) for `text`, a place of the buffer.
  void set(std::span<const char> buffer, const char* text, int32_t value) {
    assert(contains(buffer, text) && value != 0);
    size_t place = static_cast<size_t>(text - buffer.data());
    if (used_.empty()) {
      // Every number is 0: the window may move to the place as it stands.
      first_ = place;
      if (at_.empty()) at_.resize(kFirstWindow, 0);
    } else if (place < first_) {
      widen_below(place);
    }
    size_t at = place - first_;
    if (at >= at_.size())
      at_.resize(std::min(std::max(at + 1, 2 * at_.size()), buffer.size() - first_), 0);
    if (at_[at] == 0) used_.push_back(place);
    at_[at] = value;
  }
  void clear() {
    for (size_t place : used_) at_[place - first_] = 0;
    used_.clear();
  }

 private:
  static constexpr size_t kFirstWindow = 64;

  // Moves the window's start down to `place` at least, by as much again as
  // it holds, so that places kept from the end to the start cost no more
  // than from the start to the end.
  void widen_below(size_t place) {
    size_t below = std::max(first_ - place, at_.size());
    below = std::min(below, first_);
    at_.insert(at_.begin(), below, 0);
    first_ -= below;
  }

  size_t first_ = 0;  // the place of at_[0]
  std::vector<int32_t> at_;
  std::vector<size_t> used_;
};

}  // namespace tarnflux
