// The frame decoders of the transports, apart from any device: what a read received becomes a
// frame with its status here.
#include <cstring>

#include "modbus/MODUTIL.h"
#include "modbus/ModbusTransport.h"
#include "modbus/wire.h"

namespace {

constexpr std::int32_t kRtuShortest = 5;     // address, function, one byte, CRC
constexpr std::int32_t kAsciiShortest = 6;   // characters after the colon
constexpr std::int32_t kMbapLongest = 254;   // unit id and PDU of a 260-byte message
constexpr std::int32_t kMbapShortest = 2;    // unit id and function code

}  // namespace

void mod_decodeRtu(const std::uint8_t* bytes, std::int32_t count, ModbusFrameBuffer* b) {
  if (count < kRtuShortest || count > kModFrameBytes) {
    b->status = kModTooShort;
    return;
  }
  if (bytes != b->frame) std::memcpy(b->frame, bytes, static_cast<std::size_t>(count));
  b->length = count - 2;
  b->status = mod_crc16(b->frame, count) == 0 ? kModOk : kModCheckField;
}

void mod_decodeAscii(const char* line, std::int32_t count, ModbusFrameBuffer* b) {
  std::int32_t colon = 0;
  while (colon < count && line[colon] != ':') ++colon;
  const std::int32_t c = colon < count ? count - colon - 1 : 0;
  if (c < kAsciiShortest) {
    b->status = kModTooShort;
    return;
  }
  const std::int32_t length = (c - 3) / 2;
  const char* digits = line + colon + 1;
  std::uint8_t sum = 0;
  for (std::int32_t i = 0; i < length; ++i) b->frame[i] = htob(digits + 2 * i, &sum);
  static_cast<void>(htob(digits + 2 * length, &sum));  // the check byte counts only in the sum
  b->length = length;
  b->status = sum == 0 ? kModOk : kModCheckField;
}

bool mod_decodeMbap(const std::uint8_t* bytes, std::int32_t count, ModbusFrameBuffer* b) {
  if (count < kMbapBytes + kMbapShortest) return false;
  const std::int32_t announced = wire::getBe16(bytes + 4);
  if (announced < kMbapShortest || announced > kMbapLongest || announced != count - kMbapBytes) return false;
  std::memcpy(b->header, bytes, kMbapBytes);
  std::memmove(b->frame, bytes + kMbapBytes, static_cast<std::size_t>(announced));
  b->length = announced;
  return true;
}

