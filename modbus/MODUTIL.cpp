/*
 * Packs table items into frame bytes, unpacks received bytes into tables, and works out the CRC
 * and the hexadecimal characters. The fetch and pack functions only read the tables. The store
 * functions compare each received item with its table entry, offer what differs through
 * MOD_SendSysMessage_S6_CMD and write it only after a result of 1.
 */
#include "modbus/MODUTIL.h"

#include <array>

#include "modbus/ModbusSupport.h"
#include "modbus/wire.h"

namespace {

// Entry i is the CRC register after the byte i has been shifted out bit by bit, so mod_crc16 can
// take a whole byte per lookup; entry 1, for example, ends as 0xC0C1.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int b = 0; b < 8; ++b) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}
constexpr auto kCrc = makeCrcTable();

template <typename Item>
std::int32_t packItems(const Item* items, std::int32_t n, std::uint8_t* out, std::int32_t available) {
  if (n <= 0) return 0;
  const std::int32_t bytes = (n + 7) / 8;
  // The loop below only sets bits, so the bytes must start at 0; 10 items take 2 bytes, and the
  // upper 6 bits of the second stay 0.
  for (std::int32_t b = 0; b < bytes; ++b) out[b] = 0;
  for (std::int32_t i = 0; i < n && i < available; ++i)
    if (items[i] == 1) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (1u << (i % 8)));
  return bytes;
}

template <typename Item>
std::uint8_t packByte(const Item* items, std::int32_t n) {
  std::uint8_t b = 0;
  for (std::int32_t i = 0; i < n && i < 8; ++i)
    if (items[i] == 1) b = static_cast<std::uint8_t>(b | (1u << i));
  return b;
}

// The mask 0xDF folds lower case to upper: 'a' is 0x61, becomes 0x41 and gives 65 - 55 = 10. Other
// characters are not rejected.
std::uint8_t hexValue(char c) {
  auto u = static_cast<std::uint8_t>(c);
  return static_cast<std::uint8_t>(u <= '9' ? u - '0' : (u & 0xDF) - 55);
}

}  // namespace

const std::uint16_t crctab[256] = {
#define ROW(i) kCrc[i], kCrc[i + 1], kCrc[i + 2], kCrc[i + 3], kCrc[i + 4], kCrc[i + 5], kCrc[i + 6], kCrc[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),  ROW(64),  ROW(72),  ROW(80),
    ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120), ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168),
    ROW(176), ROW(184), ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

std::uint16_t mod_crc16(const std::uint8_t* bytes, std::int32_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::int32_t i = 0; i < count; ++i) crc = static_cast<std::uint16_t>(crctab[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

std::int32_t fetchdig(const std::uint32_t* items, std::int32_t n, std::uint8_t* out, std::int32_t available) {
  return packItems(items, n, out, available);
}

std::int32_t fetchdig_short(const std::uint16_t* items, std::int32_t n, std::uint8_t* out, std::int32_t available) {
  return packItems(items, n, out, available);
}

std::int32_t fetchreg(const std::uint16_t* regs, std::int32_t n, std::uint8_t* out, std::int32_t available) {
  if (n <= 0) return 0;
  for (std::int32_t i = 0; i < n; ++i) wire::putBe16(out + 2 * i, i < available ? regs[i] : 0);
  return 2 * n;
}

void storedig(std::uint32_t* items, std::int32_t n, const std::uint8_t* data, std::int32_t instance,
              std::int32_t firstIndex, std::int32_t force) {
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t bit = (data[i / 8] >> (i % 8)) & 1u;
    if (items[i] == bit && force != 1) continue;
    // A refused item keeps its old value, so it still differs from the data and is offered again
    // when the same data is next stored.
    if (MOD_SendSysMessage_S6_CMD(instance, kModItemBit + bit, firstIndex + i) == 1) items[i] = bit;
  }
}

void storereg(std::uint16_t* regs, std::int32_t n, const std::uint8_t* data, std::int32_t instance,
              std::int32_t firstIndex, std::int32_t force) {
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint16_t value = wire::getBe16(data + 2 * i);
    if (regs[i] == value && force != 1) continue;
    // The register value fills the lower 16 bits of the message value: 0x1234 goes out as 0x61234.
    if (MOD_SendSysMessage_S6_CMD(instance, kModItemReg + value, firstIndex + i) == 1) regs[i] = value;
  }
}

std::uint8_t packbits(const std::uint32_t* items, std::int32_t n) { return packByte(items, n); }
std::uint8_t packbits_short(const std::uint16_t* items, std::int32_t n) { return packByte(items, n); }

void btoh(char* out, std::uint8_t* sum, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0x0F];
  *sum = static_cast<std::uint8_t>(*sum + byte);
}

std::uint8_t htob(const char* in, std::uint8_t* sum) {
  // The check byte cancels the sum: 01 and 03 add up to 04, asc_modwrite appends FC, and adding
  // that gives 0.
  auto byte = static_cast<std::uint8_t>((hexValue(in[0]) << 4) + hexValue(in[1]));
  *sum = static_cast<std::uint8_t>(*sum + byte);
  return byte;
}
