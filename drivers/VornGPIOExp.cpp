/*
 * Sends one 16-bit command per call, port in the high byte: port 8 lit is 0x0800, dark 0x0801.
 */
#include "drivers/VornGPIOExp.h"

#include "image/chips.h"

std::int32_t SetVornGPIOExpLeds(std::int32_t port, std::int32_t on) {
  if (port < 0 || port > 0x7F) return 0;
  auto command = static_cast<std::uint16_t>(port << 8 | (on == 1 ? 0 : 1));
  std::uint16_t buffer[1] = {command};
  if (vx::MAX7317_Write(buffer, command) != 0) vx::logMsg("Port expander SPI error\n");
  return 0;
}
