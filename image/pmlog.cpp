/*
 * Passes messages to one KeptLines store shared by the whole process; null text is refused with
 * -1.
 */
#include "image/pmlog.h"

#include "image/keptlines.h"

namespace {

vx::KeptLines lines(vx::kPlatformLogLines);

}  // namespace

std::int32_t QMLogPMMsg(const char* text) {
  if (text == nullptr) return -1;
  lines.add(text);
  return 0;
}

namespace vx {

std::vector<std::string> platformMessageLog() { return lines.lines(); }

void clearPlatformMessageLog() { lines.clear(); }

}  // namespace vx
