#include "vornbox/battery_clock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/hostfile.h"

namespace {

constexpr std::int64_t kNsPerSec = 1'000'000'000;
// Far more than the one line the file holds: a longer one is no clock file.
constexpr std::size_t kLongestFile = 64;

// A whole number in digits alone at `at`, moving `at` past it.
bool number(const char*& at, const char* end, std::int64_t& value) {
  if (at == end || *at < '0' || *at > '9') return false;
  auto [past, ec] = std::from_chars(at, end, value);
  if (ec != std::errc()) return false;
  at = past;
  return true;
}

}  // namespace

std::int64_t hostTimeOfDayNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::int64_t> batteryClockAt(const std::string& path, std::int64_t hostNowNs, std::string& complaint) {
  complaint.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  char text[kLongestFile + 1];
  in.read(text, sizeof text);
  const std::size_t length = static_cast<std::size_t>(in.gcount());
  // "SECONDS HOST_NS\n": a cut-short file has lost at least its newline.
  std::int64_t seconds = 0, storedNs = 0;
  const char* at = text;
  const char* end = text + length;
  if (!in.is_open() || in.bad()) {
    complaint = "cannot be read";
  } else if (length > kLongestFile || !number(at, end, seconds) || seconds > kBatteryClockLatest || at == end ||
             *at++ != ' ' || !number(at, end, storedNs) || at == end || *at++ != '\n' || at != end) {
    complaint = "does not hold a clock";
  } else {
    // The stored host time is not negative, so the difference cannot overflow once the host time
    // is past it, whatever the host's clock says.
    const std::int64_t passed = hostNowNs > storedNs ? (hostNowNs - storedNs) / kNsPerSec : 0;
    return std::min(seconds + passed, kBatteryClockLatest);
  }
  return std::nullopt;
}

bool setBatteryClock(const std::string& path, std::int64_t seconds, std::int64_t hostNowNs) {
  // The reader takes digits alone, so a host clock before 1970 could not be read back.
  if (seconds < 0 || seconds > kBatteryClockLatest || hostNowNs < 0) return false;
  char line[kLongestFile];
  const int length = std::snprintf(line, sizeof line, "%lld %lld\n", static_cast<long long>(seconds),
                                   static_cast<long long>(hostNowNs));
  return length > 0 && vx::replaceHostFile(path, line, static_cast<std::size_t>(length));
}

std::string batteryClockText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char text[kLongestFile + 1];
  in.read(text, sizeof text);
  return std::string(text, static_cast<std::size_t>(in.gcount()));
}
