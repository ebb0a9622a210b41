// Table access and check fields: packing table items into frame data and back, the Modbus CRC-16
// and the hexadecimal characters of the ASCII transport.
#pragma once
#include <cstdint>

extern const std::uint16_t crctab[256];
// CRC-16 of a frame; over a frame with its CRC appended (low byte first) it is 0.
std::uint16_t mod_crc16(const std::uint8_t* bytes, std::int32_t count);

// Packs n items, first in bit 0; items from `available` on read as 0. Answers the byte count.
[[nodiscard]] std::int32_t fetchdig(const std::uint32_t* items, std::int32_t n, std::uint8_t* out, std::int32_t available);
[[nodiscard]] std::int32_t fetchdig_short(const std::uint16_t* items, std::int32_t n, std::uint8_t* out, std::int32_t available);
// Registers high byte first; from `available` on written as 0. Answers 2n.
[[nodiscard]] std::int32_t fetchreg(const std::uint16_t* regs, std::int32_t n, std::uint8_t* out, std::int32_t available);
// Store what changed (everything when force is 1), each item mirrored before it is stored.
void storedig(std::uint32_t* items, std::int32_t n, const std::uint8_t* data, std::int32_t instance,
              std::int32_t firstIndex, std::int32_t force);
void storereg(std::uint16_t* regs, std::int32_t n, const std::uint8_t* data, std::int32_t instance,
              std::int32_t firstIndex, std::int32_t force);
[[nodiscard]] std::uint8_t packbits(const std::uint32_t* items, std::int32_t n);
[[nodiscard]] std::uint8_t packbits_short(const std::uint16_t* items, std::int32_t n);

// One byte as two upper-case hexadecimal characters, added to the running sum.
void btoh(char* out, std::uint8_t* sum, std::uint8_t byte);
// Two hexadecimal characters (either case) as one byte, added to the running sum.
[[nodiscard]] std::uint8_t htob(const char* in, std::uint8_t* sum);
