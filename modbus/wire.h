// Big-endian fields of Modbus frames (addresses, quantities, registers, the MBAP header): every
// read and write of a two-byte wire field goes through these.
#pragma once
#include <cstdint>

namespace wire {

inline std::uint16_t getBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline void putBe16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>((value >> 8) & 0xff);
  p[1] = static_cast<std::uint8_t>(value & 0xff);
}

}  // namespace wire
