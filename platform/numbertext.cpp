/*
 * Converts integers and reals to text and reads identity texts back as numbers. Integer
 * conversions share writeDigits, which returns the position after the NUL so that callers can
 * derive the length. Reals are narrowed to float32 and then peeled digit by digit: fixedText
 * divides by falling powers of ten, while the exponent forms first scale the magnitude to one
 * leading digit. The order of the float32 operations is part of the result, since regrouping them
 * can change the last digit.
 */
#include "platform/numbertext.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr float kLargestShown = 1e38f;

char* writeDigits(std::uint32_t value, char* target, std::uint32_t radix, unsigned caseBits) {
  char reversed[32];
  int n = 0;
  // The lowest digit comes out first, so the digits are reversed afterwards. The body runs at
  // least once, which gives zero its "0".
  do {
    // The codes of '0' to '9' already contain bit 0x20, so that value of caseBits changes only the
    // letters.
    reversed[n++] = static_cast<char>(kDigits[value % radix] | caseBits);
    value /= radix;
  } while (value != 0);
  while (n > 0) *target++ = reversed[--n];
  *target++ = '\0';
  return target;
}

int clampDecimals(int decimals) { return decimals > kMaxDecimals ? kMaxDecimals : decimals; }

// 0.5 / 10^p, built by p divisions in float32 as the controller does.
float roundingHalf(int decimals) {
  float half = 0.5f;
  for (int i = 0; i < decimals; ++i) half = half / 10.0f;
  return half;
}

// The integer part of a quotient as one digit; float32 rest arithmetic can stray just outside
// 0..9 (or, for a place that underflowed, anywhere), and a digit must stay a digit.
int digitOf(float quotient) {
  // Written as a negation so that a NaN also yields 0.
  if (!(quotient > 0.0f)) return 0;
  if (quotient >= 9.0f) return 9;
  return static_cast<int>(quotient);
}

// Brings m (> 0, finite) into 1 <= m < 10 by repeated division or multiplication by 10.
int normalise(float* m) {
  // Zero would never leave the second loop and infinity never the first, hence the precondition.
  int exponent = 0;
  while (*m >= 10.0f) {
    *m = *m / 10.0f;
    ++exponent;
  }
  while (*m < 1.0f) {
    *m = *m * 10.0f;
    --exponent;
  }
  return exponent;
}

}  // namespace

char* _Prt10(std::uint32_t value, char* target) { return writeDigits(value, target, 10, 0); }
char* _Prt8(std::uint32_t value, char* target) { return writeDigits(value, target, 8, 0); }
char* _Prt16(std::uint32_t value, char* target, unsigned caseBits) {
  return writeDigits(value, target, 16, caseBits);
}

int inttoasc(std::int32_t value, char* target, int radix) {
  if (radix < 2 || radix > 16) {
    target[0] = '\0';
    return 0;
  }
  int n = 0;
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    target[n++] = '-';
    // Negating in unsigned arithmetic also covers the lowest value: -2147483648 gives the
    // magnitude 2147483648, which an int32 cannot hold.
    magnitude = 0u - magnitude;
  }
  char* end = writeDigits(magnitude, target + n, static_cast<std::uint32_t>(radix), 0);
  return static_cast<int>(end - target) - 1;
}

float toFloat32(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Converting a double outside the float range is undefined in C++, so the range is tested first.
  // A NaN passes both tests and stays a NaN.
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

int fixedText(char* target, float magnitude, int decimals) {
  decimals = clampDecimals(decimals);
  // Rounding is done once, up front; the loop then only truncates. 0.256 with 2 decimals becomes
  // 0.261 and is written as "0.26".
  float rest = magnitude + roundingHalf(decimals);
  float place = 10000.0f;
  int n = 0;
  bool started = false;
  for (int power = 4; power >= -decimals; --power) {
    // With many decimals place underflows to zero, and a division by it could give infinity and
    // thus a false 9.
    int digit = place > 0.0f ? digitOf(rest / place) : 0;
    rest = rest - place * static_cast<float>(digit);
    // The units digit is written even when it is 0, so that 0.5 reads "0.5" and not ".5".
    if (power == 0 || digit != 0) started = true;
    if (started) {
      if (power == -1) target[n++] = '.';
      target[n++] = static_cast<char>('0' + digit);
    }
    place = place / 10.0f;
  }
  return n;
}

int scientificText(char* target, float magnitude, int decimals, char letter) {
  decimals = clampDecimals(decimals);
  float m = magnitude;
  int exponent = 0;
  if (m > kLargestShown) {
    // Shown as 1e38 itself: 37 float32 divisions of 1e38f would read 9.999999e+37.
    m = 1.0f;
    exponent = 38;
  } else if (m != 0.0f) {
    exponent = normalise(&m);
  }
  m = m + roundingHalf(decimals);
  // Rounding can carry into a second integer digit: 9.996 with 2 decimals becomes 10.001, then
  // 1.0001 with the exponent raised by one.
  if (m >= 10.0f) {
    m = m / 10.0f;
    ++exponent;
  }
  int n = 0;
  int digit = digitOf(m);
  target[n++] = static_cast<char>('0' + digit);
  if (decimals > 0) target[n++] = '.';
  for (int i = 0; i < decimals; ++i) {
    m = m - static_cast<float>(digit);
    m = m * 10.0f;
    digit = digitOf(m);
    target[n++] = static_cast<char>('0' + digit);
  }
  target[n++] = letter;
  target[n++] = exponent < 0 ? '-' : '+';
  char digits[12];
  char* end = _Prt10(static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent), digits);
  // Stops before the NUL that _Prt10 appended.
  for (char* p = digits; p + 1 < end; ++p) target[n++] = *p;
  return n;
}

int realtoasc(char* target, int decimals, double value) {
  if (decimals < 0) decimals = 2;
  decimals = clampDecimals(decimals);
  float v = toFloat32(value);
  int n = 0;
  if (std::isnan(v)) {
    std::memcpy(target, "nan", 4);
    return 3;
  }
  // The sign is decided before rounding, so -0.001 with 2 decimals reads "-0.00".
  if (v < 0.0f) target[n++] = '-';
  float m = std::fabs(v);
  if (m > 100000.0f) {
    // Also turns infinity into a finite value, without which normalise would not end.
    if (m > kLargestShown) m = kLargestShown;
    int exponent = normalise(&m);
    int digit = digitOf(m);
    target[n++] = static_cast<char>('0' + digit);
    if (decimals > 0) target[n++] = '.';
    for (int i = 0; i < decimals; ++i) {
      // The digits are truncated: 1290000 with 1 decimal reads "1.2E+06".
      m = (m - static_cast<float>(digit)) * 10.0f;
      digit = digitOf(m);
      target[n++] = static_cast<char>('0' + digit);
    }
    target[n++] = 'E';
    target[n++] = exponent < 0 ? '-' : '+';
    int e = exponent < 0 ? -exponent : exponent;
    target[n++] = static_cast<char>('0' + e / 10);
    target[n++] = static_cast<char>('0' + e % 10);
  } else {
    n += fixedText(target + n, m, decimals);
  }
  target[n] = '\0';
  return n;
}

std::uint32_t vornStrtoI(const char* text) {
  std::uint32_t result = 0;
  std::uint32_t weight = 1;
  // Runs from the last character so that the weight grows by ten per digit; a '-' is skipped
  // without using up a weight. An empty text gives 0, and larger sums wrap modulo 2^32.
  for (std::size_t i = std::strlen(text); i-- > 0;) {
    if (text[i] == '-') continue;
    result += static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]) - static_cast<unsigned char>('0')) * weight;
    weight *= 10u;
  }
  return result;
}

