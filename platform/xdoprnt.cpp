/*
 * Turns a printf-style format into text in one pass over a fixed 256-byte output area. Literal
 * characters are copied straight through; a conversion is parsed into a Conversion, its argument
 * is rendered into a Field, and emit() then pads, shortens or marks that field to suit the width.
 * The Field usually points into a scratch buffer that lives for one conversion, so emit() has to
 * run before the next one is parsed. The two public wrappers gather the arguments, call the engine
 * and add the NUL that it leaves out.
 */
#include "platform/xdoprnt.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/fieldfit.h"
#include "platform/numbertext.h"
#include "platform/timetext.h"

namespace {

// A conversion starts only with this much room left, so that one field always fits.
constexpr int kConversionRoom = 80;
// Width and precision above this count as none; real and time texts are cut to it.
constexpr int kFieldLimit = 80;
// Stands for an absent width or precision. Zero could not serve, since a precision of 0 is a real
// request for no decimals.
constexpr int kNone = -1;
constexpr int kDefaultFixedDecimals = 5;
constexpr int kDefaultScientificDecimals = 6;
constexpr int kDefaultTimeDecimals = 3;
// Above this magnitude 'f' gives way to 'e': the fixed form has five integer places.
constexpr float kLargestFixed = 99999.0f;

// The output area; writes beyond its end are dropped, so no field can overrun it.
struct Area {
  char* out;
  int pos = 0;

  bool full() const { return pos >= kXdoprntArea; }
  void put(char c) {
    if (pos < kXdoprntArea) out[pos++] = c;
  }
  void put(const char* text, int length) {
    for (int i = 0; i < length && pos < kXdoprntArea; ++i) out[pos++] = text[i];
  }
  void fill(char c, int count) {
    for (int i = 0; i < count; ++i) put(c);
  }
};

struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  bool longArg = false;
  int width = kNone;
  int precision = kNone;
  char conversion = 0;
};

// A converted field before fitting: prefix (sign or "0x") kept apart from the text.
struct Field {
  char prefix[3] = {};
  int prefixLength = 0;
  const char* text = nullptr;
  char* editable = nullptr;  // the text, when it may be shortened in place
  int length = 0;
  bool zeroFill = false;
};

// Stores the prefix without a NUL and without a bounds check, so a caller may pass at most three
// characters.
void setPrefix(Field& f, const char* prefix) {
  f.prefixLength = static_cast<int>(std::strlen(prefix));
  std::memcpy(f.prefix, prefix, static_cast<std::size_t>(f.prefixLength));
}

// A minus wins over '+', and '+' over the blank flag; without any of them the prefix stays empty.
void signPrefix(Field& f, bool negative, const Conversion& s) {
  if (negative) {
    setPrefix(f, "-");
  } else if (s.plus) {
    setPrefix(f, "+");
  } else if (s.space) {
    setPrefix(f, " ");
  }
}

void emit(Area& a, const Conversion& s, Field& f) {
  // The padding to add; a negative value is the number of characters too many. Without a width it
  // is 0, which takes the padding path and adds nothing.
  int n = s.width != kNone ? s.width - f.length - f.prefixLength : 0;
  if (n >= 0) {
    if (s.left) {
      a.put(f.prefix, f.prefixLength);
      a.put(f.text, f.length);
      a.fill(' ', n);
    } else if (f.zeroFill) {
      // The sign or 0x goes ahead of the zeros: -42 at width 6 becomes -00042.
      a.put(f.prefix, f.prefixLength);
      a.fill('0', n);
      a.put(f.text, f.length);
    } else {
      a.fill(' ', n);
      a.put(f.prefix, f.prefixLength);
      a.put(f.text, f.length);
    }
    return;
  }
  if (f.editable == nullptr) {  // a string is never shortened
    a.put(f.prefix, f.prefixLength);
    a.put(f.text, f.length);
    return;
  }
  int excess = -n;
  int decimals = decimalPartLength(f.editable, f.length);
  // Decimals alone can make up the excess: "12.5" at width 3 is one over, loses its only decimal
  // together with the point, and gets a blank in front to stay three wide.
  if (decimals > 0 && excess <= decimals) {
    int length = dropDecimals(f.editable, f.length, excess);
    if (length < f.length - excess) a.put(' ');  // the '.' went too: keep the width
    a.put(f.prefix, f.prefixLength);
    a.put(f.editable, length);
    return;
  }
  // Gives up the decimals, then keeps only the rightmost digits behind the mark: -12345 at width 4
  // has room for two digits and prints as -*45.
  int length = decimals > 0 ? dropDecimals(f.editable, f.length, decimals) : f.length;
  int prefixLength = f.prefixLength;
  int keep = s.width - prefixLength - 1;
  if (keep < 0) {  // no room for the sign beside the mark
    prefixLength = 0;
    // The width is at least 1 here, because 0 was turned into kNone, so keep does not go negative.
    keep = s.width - 1;
  }
  a.put(f.prefix, prefixLength);
  a.put('*');
  a.put(f.editable + (length - keep), keep);
}

// Only the magnitude is turned into digits; the sign travels as the prefix. Negative zero is not
// below 0.0f, so it gets no minus, and NaN leaves early with neither sign nor zero fill.
void realField(Field& f, const Conversion& s, double argument, char* conv) {
  float v = toFloat32(argument);
  if (std::isnan(v)) {
    std::memcpy(conv, "nan", 3);
    f.length = 3;
    return;
  }
  signPrefix(f, v < 0.0f, s);
  float m = std::fabs(v);
  char letter = s.conversion;
  if (letter == 'f' && m <= kLargestFixed) {
    f.length = fixedText(conv, m, s.precision != kNone ? s.precision : kDefaultFixedDecimals);
  } else {
    // The switch also changes the default decimals: 123456 under %f prints in the 'e' form with
    // six decimals, not five.
    if (letter == 'f') letter = 'e';
    f.length = scientificText(conv, m,
                              s.precision != kNone ? s.precision : kDefaultScientificDecimals,
                              letter);
  }
  if (f.length > kFieldLimit) f.length = kFieldLimit;
  f.zeroFill = s.zero;
}

const char* truthText(char conversion, bool on) {
  switch (conversion) {
    case 'B':
      return on ? "TRUE" : "FALSE";
    case 'b':
      return on ? "true" : "false";
    case 'K':
      return on ? "ON" : "OFF";
    default:
      return on ? "on" : "off";
  }
}

// Consumes the whole digit run but stops adding once the value passes 80, so it cannot overflow:
// 1234567 yields 123, which the caller then treats as none. Without digits it returns 0, which is
// how "%.f" asks for no decimals.
int parseNumber(const char*& f) {
  int value = 0;
  while (*f >= '0' && *f <= '9') {
    if (value <= kFieldLimit) value = value * 10 + (*f - '0');  // large is large enough
    ++f;
  }
  return value;
}

}  // namespace

int _xdoprnt(const char* format, va_list args, char* out) {
  Area a{out};
  va_list ap;
  // Working on a copy leaves the caller's list where it was; the caller still ends its own.
  va_copy(ap, args);
  const char* f = format;
  while (*f != '\0') {
    if (*f != '%') {
      if (a.full()) break;
      a.put(*f++);
      continue;
    }
    // With 177 bytes written only 79 remain, so formatting ends here and the rest of the format is
    // dropped, later literals included.
    if (kXdoprntArea - a.pos < kConversionRoom) break;
    ++f;

    Conversion s;
    for (bool more = true; more;) {
      switch (*f) {
        case '-': s.left = true; ++f; break;
        case '+': s.plus = true; ++f; break;
        case ' ': s.space = true; ++f; break;
        case '#': s.alt = true; ++f; break;
        default: more = false;
      }
    }
    // Read after the other flags and ahead of the width: "%05d" sets zero fill and leaves 5 as the
    // width.
    if (*f == '0') {
      s.zero = true;
      ++f;
    }
    if (*f == '*') {
      ++f;
      int w = va_arg(ap, int);
      if (w < 0) {
        s.left = true;
        // INT_MIN has no positive counterpart in int; INT_MAX replaces it and is later discarded
        // as over the limit.
        w = w == INT_MIN ? INT_MAX : -w;
      }
      s.width = w;
    } else if (*f >= '0' && *f <= '9') {
      s.width = parseNumber(f);
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        int p = va_arg(ap, int);
        s.precision = p < 0 ? kNone : p;
      } else {
        s.precision = parseNumber(f);
      }
    }
    // One length letter is accepted, and only 'l' changes how an integer argument is fetched.
    if (*f == 'h' || *f == 'l' || *f == 'L') {
      s.longArg = *f == 'l';
      ++f;
    }
    // Tested before the character is taken, or f would step past the terminator. Flags and digits
    // already read are lost: "50%-5" gives "50%".
    if (*f == '\0') {  // unfinished conversion
      a.put('%');
      break;
    }
    s.conversion = *f++;
    if (s.width > kFieldLimit || s.width == 0) s.width = kNone;
    if (s.precision > kFieldLimit) s.precision = kNone;

    char conv[kRealTextSize];
    Field fld;
    fld.text = conv;
    fld.editable = conv;
    // An 'l' argument is a host long; the value is its low 32 bits, as on the controller.
    auto nextWord = [&]() -> std::uint32_t {
      return s.longArg ? static_cast<std::uint32_t>(va_arg(ap, unsigned long))
                       : va_arg(ap, unsigned int);
    };
    switch (s.conversion) {
      case 'd':
      case 'i': {
        std::uint32_t word = nextWord();
        bool negative = static_cast<std::int32_t>(word) < 0;
        signPrefix(fld, negative, s);
        // Negating as unsigned keeps the most negative value right: 0x80000000 stays itself and
        // prints as 2147483648 behind the minus. The returned pointer lies one byte beyond the end
        // of the digits, hence the final - 1.
        fld.length = static_cast<int>(_Prt10(negative ? 0u - word : word, conv) - conv) - 1;
        fld.zeroFill = s.zero;
        break;
      }
      case 'u':
        fld.length = static_cast<int>(_Prt10(nextWord(), conv) - conv) - 1;
        fld.zeroFill = s.zero;
        break;
      case 'o': {
        std::uint32_t word = nextWord();
        if (s.alt && word != 0) setPrefix(fld, "0");
        fld.length = static_cast<int>(_Prt8(word, conv) - conv) - 1;
        fld.zeroFill = s.zero;
        break;
      }
      case 'x':
      case 'X': {
        std::uint32_t word = nextWord();
        bool lower = s.conversion == 'x';
        // Zero gets no prefix. With 255, "%#06x" gives 0x00ff, as emit() fills between prefix and
        // digits.
        if (s.alt && word != 0) setPrefix(fld, lower ? "0x" : "0X");
        fld.length = static_cast<int>(_Prt16(word, conv, lower ? 0x20u : 0u) - conv) - 1;
        fld.zeroFill = s.zero;
        break;
      }
      case 'c':
        conv[0] = static_cast<char>(va_arg(ap, int) & 0xff);
        fld.length = 1;
        break;
      case 's': {
        const char* text = va_arg(ap, const char*);
        if (text == nullptr) text = "(null)";
        fld.text = text;
        fld.editable = nullptr;
        // With a precision the text needs no terminator, since strnlen stops at the limit. A
        // precision above 80 was already dropped, so such a text is measured up to its NUL.
        fld.length = static_cast<int>(s.precision != kNone
                                          ? strnlen(text, static_cast<std::size_t>(s.precision))
                                          : std::strlen(text));
        break;
      }
      case 'B':
      case 'b':
      case 'K':
      case 'k': {
        const char* text = truthText(s.conversion, va_arg(ap, int) != 0);
        fld.length = static_cast<int>(std::strlen(text));
        // Copied because emit() takes a shortened field from editable, which points at conv.
        std::memcpy(conv, text, static_cast<std::size_t>(fld.length));
        if (s.precision != kNone && s.precision < fld.length) fld.length = s.precision;
        fld.zeroFill = s.zero;
        break;
      }
      case 'f':
      case 'e':
      case 'E':
        realField(fld, s, va_arg(ap, double), conv);
        break;
      case 't': {
        const TimeValue* time = va_arg(ap, const TimeValue*);
        if (time == nullptr) {
          std::memcpy(conv, "(null)", 6);
          fld.length = 6;
        } else {
          // The zero flag goes to the time formatter; zeroFill stays false, so a wide field is
          // padded with blanks.
          fld.length = _timertoascii(conv, time,
                                     s.precision != kNone ? s.precision : kDefaultTimeDecimals,
                                     s.zero);
        }
        break;
      }
      default:  // '%' and any character the engine does not know stand for themselves
        // Takes no argument, so the ones that follow keep their order.
        conv[0] = s.conversion;
        fld.length = 1;
        break;
    }
    emit(a, s, fld);
  }
  va_end(ap);
  return a.pos;
}

int QMIO_sprintf(char* buffer, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _xdoprnt(format, ap, buffer);
  va_end(ap);
  buffer[n] = '\0';
  return n;
}

// The engine has no size parameter, so it writes to a full-size local area first and the result is
// cut afterwards. Unlike the standard snprintf, the return value does not tell how much was lost.
int QMIO_snprintf(char* buffer, std::size_t size, const char* format, ...) {
  // Returning here also keeps size - 1 from wrapping around.
  if (size == 0) return 0;
  char area[kXdoprntArea];
  va_list ap;
  va_start(ap, format);
  int n = _xdoprnt(format, ap, area);
  va_end(ap);
  if (static_cast<std::size_t>(n) > size - 1) n = static_cast<int>(size - 1);
  std::memcpy(buffer, area, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}
