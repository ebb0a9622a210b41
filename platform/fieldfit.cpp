/*
 * Shortens and pads texts that carry an explicit length; none of these functions needs or writes a
 * NUL. A caller first drops decimals from a real, then pads or cuts the result with one of the
 * sput functions.
 */
#include "platform/fieldfit.h"

#include <cstring>

namespace {

int pointPosition(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] == '.') return i;
  }
  return -1;
}

int exponentPosition(const char* text, int from, int length) {
  for (int i = from; i < length; ++i) {
    if (text[i] == 'e' || text[i] == 'E') return i;
  }
  // Without an exponent the decimal part runs to the end of the text.
  return length;
}

}  // namespace

int decimalPartLength(const char* text, int length) {
  int point = pointPosition(text, length);
  if (point < 0) return 0;
  return exponentPosition(text, point, length) - point;
}

int dropDecimals(char* text, int length, int count) {
  int point = pointPosition(text, length);
  if (point < 0 || count <= 0) return length;
  int end = exponentPosition(text, point, length);
  int keepTo = end - count;
  if (keepTo < point) keepTo = point;
  // "1.2345E+10" with count 3 becomes "1.2E+10"; with count 4 only the '.' would remain, so the
  // result is "1E+10".
  if (keepTo == point + 1) keepTo = point;  // a lone '.' goes with its decimals
  // The exponent moves left within the same buffer, and the ranges may overlap.
  std::memmove(text + keepTo, text + end, static_cast<std::size_t>(length - end));
  return length - (end - keepTo);
}

int sput_rstrn(char* target, const char* text, int length, int width, char pad) {
  if (width <= 0) {
    std::memcpy(target, text, static_cast<std::size_t>(length));
    return length;
  }
  if (length >= width) {
    std::memcpy(target, text, static_cast<std::size_t>(width));
    return width;
  }
  std::memset(target, pad, static_cast<std::size_t>(width - length));
  std::memcpy(target + (width - length), text, static_cast<std::size_t>(length));
  return width;
}

int sput_lstrn(char* target, const char* text, int length, int width, char pad) {
  if (width <= 0 || length <= width) return sput_rstrn(target, text, length, width, pad);
  target[0] = '*';
  // "12345" in width 3 becomes "*45"; width 1 leaves just the '*'.
  std::memcpy(target + 1, text + (length - (width - 1)), static_cast<std::size_t>(width - 1));
  return width;
}
