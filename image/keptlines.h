// The latest lines of an emulated log, kept for whoever looks (tests, the host program); callers
// may add from any task.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vx {

class KeptLines {
 public:
  explicit KeptLines(std::size_t capacity) : capacity_(capacity) {}
  void add(const char* text) {
    std::lock_guard g(mu_);
    if (lines_.size() == capacity_) lines_.pop_front();
    lines_.emplace_back(text);
  }
  std::vector<std::string> lines() const {
    std::lock_guard g(mu_);
    return {lines_.begin(), lines_.end()};
  }
  void clear() {
    std::lock_guard g(mu_);
    lines_.clear();
  }

 private:
  std::size_t capacity_;
  mutable std::mutex mu_;
  std::deque<std::string> lines_;
};

}  // namespace vx
