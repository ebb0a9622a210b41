/*
 * Turns values into text in a stack buffer and passes exactly the resulting bytes, without a NUL,
 * to QMIO_devWrite for the numbered device. A typed writer converts its value first, then fits the
 * text into the field: sput_rstrn keeps the start of a long text, while sput_lstrn marks a cut
 * number with '*'. No state is kept between calls. QMIO_devPrintf answers the formatted length
 * even when the write fails.
 */
#include "platform/devprintf.h"

#include <cstdarg>
#include <cstring>

#include "platform/fieldfit.h"
#include "platform/numbertext.h"
#include "platform/qmiodev.h"
#include "platform/timetext.h"
#include "platform/xdoprnt.h"

namespace {

constexpr int kWriterArea = 256;
constexpr double kLargestShown = 1e38;

// Zero and negative widths pass through unchanged, because the sput functions read them as "copy
// the whole text".
int boundedWidth(int width) { return width > kWriterArea ? kWriterArea : width; }

// Right-justifies one of two texts, keeping only the first characters of a narrow field.
std::int32_t putChoice(std::int32_t dev, bool on, const char* onText, const char* offText,
                       int width) {
  const char* text = on ? onText : offText;
  int length = static_cast<int>(std::strlen(text));
  // Both texts of a pair have the same length, so the default field does not change size when the
  // state does. A width of 2 cuts "OFF" to "OF" and " ON" to " O".
  if (width <= 0) width = length;
  char area[kWriterArea];
  int n = sput_rstrn(area, text, length, boundedWidth(width), ' ');
  return QMIO_devWrite(dev, area, n);
}

}  // namespace

int QMIO_devPrintf(std::int32_t dev, const char* format, ...) {
  char area[kXdoprntArea];
  va_list ap;
  va_start(ap, format);
  int n = _xdoprnt(format, ap, area);
  va_end(ap);
  // A line the device does not take is lost to the console; the answer is still what was formatted.
  static_cast<void>(QMIO_devWrite(dev, area, n));
  return n;
}

std::int32_t QMIO_devPuts(std::int32_t dev, const char* text) {
  if (text == nullptr) return QMIO_REFUSED;
  return QMIO_devWrite(dev, text, static_cast<std::int32_t>(std::strlen(text)));
}

std::int32_t QMIO_devPut_char(std::int32_t dev, int character, int width) {
  char text = static_cast<char>(character);
  char area[kWriterArea];
  int n = sput_rstrn(area, &text, 1, boundedWidth(width < 1 ? 1 : width), ' ');
  return QMIO_devWrite(dev, area, n);
}

std::int32_t QMIO_devPut_dig(std::int32_t dev, int state, int width) {
  return putChoice(dev, state != 0, " ON", "OFF", width);
}

std::int32_t QMIO_devPut_bool(std::int32_t dev, int state, int width) {
  return putChoice(dev, state != 0, " TRUE", "FALSE", width);
}

std::int32_t QMIO_devPut_int(std::int32_t dev, std::int32_t value, int width) {
  char digits[34];
  int length = inttoasc(value, digits, 10);
  char area[kWriterArea];
  // The sign counts as an ordinary character here: -12345 in width 4 becomes "*345".
  int n = sput_lstrn(area, digits, length, boundedWidth(width), ' ');
  return QMIO_devWrite(dev, area, n);
}

std::int32_t QMIO_devPut_real(std::int32_t dev, int decimals, int width, double value) {
  char text[kRealTextSize];
  int length;
  // The limits are tested on the double, before realtoasc narrows it to float32. A NaN fails both
  // comparisons and comes out of realtoasc as "nan".
  if (value > kLargestShown) {
    length = static_cast<int>(std::strlen(std::strcpy(text, "1.0E38")));
  } else if (value < -kLargestShown) {
    length = static_cast<int>(std::strlen(std::strcpy(text, "-1.0E38")));
  } else {
    length = realtoasc(text, decimals, value);
  }
  width = boundedWidth(width);
  // 12.345 with 3 decimals in width 4 has an excess of 2 and becomes "12.3". In width 3 the '.'
  // would be left last, so it goes too and the field reads " 12".
  if (width > 0 && length > width) {
    int decimalsShown = decimalPartLength(text, length);
    int excess = length - width;
    length = dropDecimals(text, length, excess < decimalsShown ? excess : decimalsShown);
  }
  char area[kWriterArea];
  int n = sput_lstrn(area, text, length, width, ' ');
  return QMIO_devWrite(dev, area, n);
}

std::int32_t QMIO_devPut_strn(std::int32_t dev, const char* text, int width) {
  if (text == nullptr) return QMIO_REFUSED;
  int length = static_cast<int>(std::strlen(text));
  // Without a field the text goes to the device directly, so its length is not limited by the
  // area.
  if (width <= 0) return QMIO_devWrite(dev, text, length);
  char area[kWriterArea];
  int n = sput_rstrn(area, text, length, boundedWidth(width), ' ');
  return QMIO_devWrite(dev, area, n);
}

std::int32_t QMIO_devPut_wtimer(std::int32_t dev, std::uint32_t seconds, std::uint32_t usec,
                                int width) {
  char area[kWriterArea];
  int n = sput_xtimer(area, seconds, usec, boundedWidth(width), 1000);
  return QMIO_devWrite(dev, area, n);
}

std::int32_t QMIO_devPut_dtimer(std::int32_t, std::uint32_t, std::uint32_t, int) { return 0; }
