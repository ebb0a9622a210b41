#include "tools/diagramc/builddate.h"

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

}  // namespace diagramc
