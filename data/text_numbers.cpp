#include "data/text_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/float_limits.h"

using tuning_detail::trunc_i32;

namespace {

// Weights of the fraction digits; the sixth digit weighs nothing and later ones are not added.
constexpr float frac[] = {0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.0f};
constexpr int kWeightedDigits = sizeof frac / sizeof frac[0];

// Any exponent beyond this already reaches infinity or zero from any digit string; reading stops
// growing there so that a long digit run cannot overflow the count.
constexpr std::int32_t kExponentLimit = 100000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_blanks(const char*& p) {
  while (*p == ' ') ++p;
}

float scale_by_ten(float value, std::int32_t exponent) {
  // One rounding per step, as a loop of multiplications; once the value is zero or infinite no
  // further step can change it.
  for (std::int32_t i = 0; i < exponent && value != 0.0f && !std::isinf(value); ++i) value *= 10.0f;
  for (std::int32_t i = 0; i > exponent && value != 0.0f && !std::isinf(value); --i) value /= 10.0f;
  return value;
}

std::int32_t read_exponent(const char*& p) {
  skip_blanks(p);
  std::int32_t sign = 1;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -1;
    ++p;
  }
  skip_blanks(p);
  std::int32_t exponent = 0;
  for (; is_digit(*p); ++p) {
    if (exponent < kExponentLimit) exponent = exponent * 10 + (*p - '0');
  }
  return sign * exponent;
}

std::int32_t saturate_i32(std::int64_t value) {
  using Limits = std::numeric_limits<std::int32_t>;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

}  // namespace

float ASC_TO_REAL(const char** cursor) {
  const char* p = *cursor;
  while (*p == ' ' || *p == '\t' || *p == '\n') ++p;

  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
    skip_blanks(p);
  }

  float value = 0.0f;
  for (; is_digit(*p); ++p) value = std::fmaf(value, 10.0f, static_cast<float>(*p - '0'));
  if (*p == '.') ++p;
  for (int i = 0; is_digit(*p); ++p, ++i) {
    if (i < kWeightedDigits) value = std::fmaf(static_cast<float>(*p - '0'), frac[i], value);
  }

  if (*p == 'E' || *p == 'e') {
    ++p;
    value = scale_by_ten(value, read_exponent(p));
  }

  *cursor = p;
  return negative ? -value : value;
}

std::int32_t ASC_TO_TIMER(const char** cursor, std::int32_t unitMs) {
  const char* p = *cursor;
  const float a = ASC_TO_REAL(&p);
  const std::int64_t wholeA = trunc_i32(a);
  skip_blanks(p);

  float seconds = a;
  std::int64_t wholeSeconds = 0;
  if (*p == ':') {
    ++p;
    const float b = ASC_TO_REAL(&p);
    skip_blanks(p);
    if (*p == ':') {
      ++p;
      const float c = ASC_TO_REAL(&p);
      const float minutes = std::fmaf(a - static_cast<float>(wholeA), 60.0f, b);
      const std::int64_t wholeMinutes = trunc_i32(minutes);
      wholeSeconds = (wholeMinutes + wholeA * 60) * 60;
      seconds = c + (minutes - static_cast<float>(wholeMinutes)) * 60.0f;
    } else {
      wholeSeconds = wholeA * 60;
      seconds = b + (a - static_cast<float>(wholeA)) * 60.0f;
    }
  }
  *cursor = p;

  if (unitMs == 0) return 0;
  const std::int64_t whole = trunc_i32(seconds);
  const std::int64_t milliseconds = trunc_i32((seconds - static_cast<float>(whole)) * 1000.0f);
  return saturate_i32((whole + wholeSeconds) * (1000 / unitMs) + milliseconds / unitMs);
}
