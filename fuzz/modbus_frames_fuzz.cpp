// One input, read by the decoder that its first byte picks (RTU, ASCII, Modbus TCP, or a request
// as the port task hands it over); whatever decodes is then served against a small map.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "modbus/ModbusSupport.h"
#include "modbus/ModbusTransport.h"
#include "modbus/slaverequest.h"

std::uint32_t MOD_SendSysMessage_S6_CMD(std::int32_t, std::uint32_t, std::int32_t) { return 1; }

namespace {

std::uint32_t coils[16], discretes[40];
std::uint16_t inputs[8], holding[4];
BoolWord enable = 1;

void serve(ModbusFrameBuffer& b) {
  const ModSlaveTables port{{coils, 0, 16}, {discretes, 0, 40}, {inputs, 0, 8}, {holding, 0, 4}, &enable, &enable,
                            2,              1888,               118,            0};
  if (mod_serveRequest(port, &b) == 0 && (b.length < 3 || b.length > kModFrameBytes - 2)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0] % 4;
  ++data;
  --size;
  ModbusFrameBuffer b;
  std::memset(&b, 0xEE, sizeof b);  // an earlier frame's bytes
  const auto n = static_cast<std::int32_t>(size);
  switch (pick) {
    case 0:
      if (size > kRtuReadBytes) return 0;
      mod_decodeRtu(data, n, &b);
      break;
    case 1:
      if (size > kAsciiReadChars) return 0;
      mod_decodeAscii(reinterpret_cast<const char*>(data), n, &b);
      break;
    case 2:
      if (size > kMbapBytes + 256) return 0;
      if (!mod_decodeMbap(data, n, &b)) return 0;
      b.status = kModOk;
      break;
    default:
      if (size > kModFrameBytes - 2) return 0;
      std::memcpy(b.frame, data, size);
      b.length = n;
      b.status = kModOk;
      break;
  }
  if (b.status == kModOk) serve(b);
  return 0;
}
