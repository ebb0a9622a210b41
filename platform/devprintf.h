// Formatted and typed output to a device of the device table.
#pragma once
#include <cstdint>

// Formats with the runtime's engine into a 256-byte area and writes it to the device.
// Returns the formatted length.
int QMIO_devPrintf(std::int32_t dev, const char* format, ...);

// Writes the text without its NUL; returns the result of the write (QMIO_REFUSED for no text).
[[nodiscard]] std::int32_t QMIO_devPuts(std::int32_t dev, const char* text);

// Typed writers for display code: each formats one value right-justified in a field of the
// given width and writes it to the device, returning the result of the write. Widths beyond the
// writers' 256-byte area are cut to it.
[[nodiscard]] std::int32_t QMIO_devPut_char(std::int32_t dev, int character, int width);  // width < 1: 1
[[nodiscard]] std::int32_t QMIO_devPut_dig(std::int32_t dev, int state, int width);   // " ON"/"OFF"; <= 0: 3
[[nodiscard]] std::int32_t QMIO_devPut_bool(std::int32_t dev, int state, int width);  // " TRUE"/"FALSE"; <= 0: 5
// Decimal; a value too wide becomes '*' and its last width - 1 characters.
[[nodiscard]] std::int32_t QMIO_devPut_int(std::int32_t dev, std::int32_t value, int width);
// Decimals are dropped (not rounded) to fit, then the '*' mark as for integers. Beyond +-1e38
// the texts 1.0E38 and -1.0E38.
[[nodiscard]] std::int32_t QMIO_devPut_real(std::int32_t dev, int decimals, int width, double value);
// A text longer than the width is cut to its first width characters; width <= 0: whole.
[[nodiscard]] std::int32_t QMIO_devPut_strn(std::int32_t dev, const char* text, int width);
// Date and clock time with milliseconds (sput_xtimer at 1000 ticks per second).
[[nodiscard]] std::int32_t QMIO_devPut_wtimer(std::int32_t dev, std::uint32_t seconds, std::uint32_t usec,
                                              int width);
// Has no settled text: writes nothing and returns 0.
std::int32_t QMIO_devPut_dtimer(std::int32_t dev, std::uint32_t seconds, std::uint32_t usec,
                                int width);
