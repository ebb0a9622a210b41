// The one set of byte-order helpers for file and wire formats: big-endian, as the controller
// holds its numbers in memory. In-memory records keep the host's layout; only these turn values
// into the bytes of a format and back.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace be {

inline void put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v);
}

inline void put32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline std::uint16_t get16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

[[nodiscard]] inline std::uint32_t get32(const std::uint8_t* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | in[i];
  return v;
}

// A 32-bit value of any 4-byte type (float, int32, the seconds word) by its bit pattern.
template <typename T>
void putWord(std::uint8_t* out, const T& value) {
  static_assert(sizeof(T) == 4);
  put32(out, std::bit_cast<std::uint32_t>(value));
}

template <typename T>
T getWord(const std::uint8_t* in) {
  static_assert(sizeof(T) == 4);
  return std::bit_cast<T>(get32(in));
}

}  // namespace be
