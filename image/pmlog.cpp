#include "image/pmlog.h"

#include <deque>
#include <mutex>

namespace {

std::mutex mu;
std::deque<std::string> lines;

}  // namespace

std::int32_t QMLogPMMsg(const char* text) {
  if (text == nullptr) return -1;
  std::lock_guard g(mu);
  if (lines.size() == vx::kPlatformLogLines) lines.pop_front();
  lines.emplace_back(text);
  return 0;
}

namespace vx {

std::vector<std::string> platformMessageLog() {
  std::lock_guard g(mu);
  return {lines.begin(), lines.end()};
}

void clearPlatformMessageLog() {
  std::lock_guard g(mu);
  lines.clear();
}

}  // namespace vx
