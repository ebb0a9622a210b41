/*
 * Measures the plain decimal at a place in a text by walking once over its digits, point and
 * exponent, and tests separately whether such a decimal survives as a float.
 */
#include "tools/diagramc/number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace diagramc {

std::size_t plainDecimalLength(const std::string& s, std::size_t pos) {
  std::size_t at = pos;
  auto digits = [&] {
    std::size_t n = 0;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at, ++n;
    return n;
  };
  const std::size_t whole = digits();
  const bool point = at < s.size() && s[at] == '.';
  std::size_t fraction = 0;
  if (point) ++at, fraction = digits();
  const bool exponent = at < s.size() && (s[at] == 'e' || s[at] == 'E');
  if (exponent) {
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    if (digits() == 0) return 0;
  }
  const bool runsOn =
      at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_' || s[at] == '.');
  const bool octal = !point && !exponent && whole > 1 && s[pos] == '0';
  if (whole + fraction == 0 || runsOn || octal) return 0;
  return at - pos;
}

bool fitsFloat(const std::string& decimal) {
  const float value = std::strtof(decimal.c_str(), nullptr);
  // Only the digits before the exponent decide whether the text means zero: "0e5" does, while
  // "1e-50" does not and is refused, because strtof returns 0 for it.
  const bool zero = decimal.substr(0, decimal.find_first_of("eE")).find_first_of("123456789") == std::string::npos;
  return std::isfinite(value) && (value != 0.0f || zero);
}

}  // namespace diagramc
