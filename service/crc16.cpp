// CRC-16 steps, table-driven: the reflected polynomial 0xA001 of the serial service frames, and
// CRC-CCITT (0x1021, most significant bit first) for other users.
#include <array>

#include "service/ZqSerial.h"

namespace {

constexpr std::array<std::uint16_t, 256> reflectedTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    // Bits leave at the low end, hence the shift right. Entry 1 runs 0x0001, 0xA001, 0xF001 and so
    // on to 0xC0C1 after eight steps.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr std::array<std::uint16_t, 256> ccittTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    // Bits above 15 pile up in c, but the test looks at bit 15 alone and the cast drops the rest.
    // Entry 1 ends as 0x11021 and is stored as 0x1021.
    for (int k = 0; k < 8; ++k) c = (c & 0x8000u) != 0 ? (c << 1) ^ 0x1021u : c << 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr std::array<std::uint16_t, 256> CrcRevTable = reflectedTable();
constexpr std::array<std::uint16_t, 256> CrcCcittTable = ccittTable();

}  // namespace

// The caller supplies the start value and feeds each result back in with the next byte.
std::uint16_t Crc16RevNext(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>((crc >> 8) ^ CrcRevTable[(crc ^ byte) & 0xFF]);
}

std::uint16_t Crc16CcittNext(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((crc << 8) ^ CrcCcittTable[((crc >> 8) ^ byte) & 0xFF]) & 0xFFFF);
}
