// The byte order of CANopen payloads: least significant byte first.
#pragma once
#include <cstdint>

namespace canbytes {

// The shift works in int and the cast narrows the result, so bytes 0x34, 0x12 give 0x1234.
inline std::uint16_t getU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] inline std::uint32_t getU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; p[3] << 24 in plain int would overflow from
  // 0x80 upwards.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace canbytes
