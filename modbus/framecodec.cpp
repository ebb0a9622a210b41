// The frame decoders of the transports, apart from any device: what a read received becomes a
// frame with its status here, and a master link's reply is checked against its request.
#include <algorithm>
#include <cstring>

#include "modbus/MODMSTR.h"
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

std::int32_t ckmoderr(const ModbusFrameBuffer* reply, const ModbusFrameBuffer* request) {
  if (reply->status != kModOk) return static_cast<std::int32_t>(reply->status);
  if (reply->length < 2) return kModTooShort;
  if ((reply->frame[1] & kModExceptionFlag) != 0) {
    if (reply->length < 3) return kModTooShort;
    // Code 0 is no exception a peer can mean: taken as given it would read as a correct answer,
    // and the link would look alive while nothing it reads is stored.
    const std::uint8_t code = reply->frame[2];
    return code >= 1 && code <= 15 ? static_cast<std::int32_t>(code) : static_cast<std::int32_t>(kModTimeout);
  }
  if (reply->frame[0] != request->frame[0]) return kModOtherAddress;
  if (reply->frame[1] != request->frame[1]) return kModOtherFunction;
  const std::uint8_t fc = request->frame[1];
  // A read reply must carry its byte count and the bytes it counts, a write reply the echo of
  // start and quantity. A count that claims more than came behind it makes no answer: taken for one,
  // the link would look alive while its values stood still.
  if (fc >= 1 && fc <= 4 && (reply->length < 3 || reply->frame[2] > reply->length - 3)) return kModTooShort;
  if ((fc == 5 || fc == 6 || fc == 15 || fc == 16) && reply->length < 6) return kModTooShort;
  return 0;
}

std::int32_t mod_replyItems(const ModbusFrameBuffer* reply, std::uint8_t function, std::int32_t asked) {
  // The byte count is the peer's word: only the bytes that arrived after it are data.
  const std::int32_t carried = std::min<std::int32_t>(reply->frame[2], reply->length - 3);
  if (carried <= 0 || asked <= 0) return 0;
  return std::min(asked, function <= 2 ? carried * 8 : carried / 2);
}
