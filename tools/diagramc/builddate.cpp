#include "tools/diagramc/builddate.h"

#include <cstdint>
#include <cstdio>

namespace diagramc {

namespace {

std::string format(std::time_t utc, const char* pattern) {
  std::tm t{};
  gmtime_r(&utc, &t);
  char text[40];
  return std::string(text, std::strftime(text, sizeof text, pattern, &t));
}

}  // namespace

std::string buildDateText(std::time_t utc) { return format(utc, "%a %b %e %H:%M:%S %Y"); }

std::string coderDateText(std::time_t utc) { return format(utc, "%Y-%m-%d %H.%M.%S"); }

bool parseCoderDate(const std::string& text, std::time_t* utc) {
  std::tm t{};
  int used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d.%2d.%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec, &used) != 6 ||
      static_cast<std::size_t>(used) != text.size())
    return false;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const std::time_t at = timegm(&t);
  // timegm moves fields that are out of range into the next ones: such a text names no real time.
  if (at == static_cast<std::time_t>(-1) || coderDateText(at) != text) return false;
  *utc = at;
  return true;
}

std::time_t derivedBuildTime(const std::vector<std::pair<std::string, std::string>>& files) {
  // FNV-1a over every name and text, each followed by a NUL so that no two lists hash alike by
  // moving characters across a boundary.
  std::uint64_t h = 14695981039346656037ull;
  auto add = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0u) * 1099511628211ull;
  };
  for (const auto& [name, text] : files) {
    add(name);
    add(text);
  }
  constexpr std::time_t kFirst = 946684800;          // 2000-01-01 00:00:00 UTC
  constexpr std::uint64_t kSpan = 20ull * 365 * 86400;  // to the end of 2019, a few days short
  return kFirst + static_cast<std::time_t>(h % kSpan);
}

bool parseSourceDateEpoch(const std::string& text, std::time_t* utc) {
  if (text.empty() || text.size() > 12) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The build date is a four-digit year.
  if (value > 253402300799) return false;  // 9999-12-31 23:59:59
  *utc = static_cast<std::time_t>(value);
  return true;
}

}  // namespace diagramc
