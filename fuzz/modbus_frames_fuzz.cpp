// One input, read by the decoder that its first byte picks (RTU, ASCII, Modbus TCP, or a request
// as the port task hands it over); whatever decodes is then served against a small map. The fifth
// pick is a peer's answer to a master link's request, received on any of the three transports,
// checked and stored as the link stores it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modbus/MODMSTR.h"
#include "modbus/MODUTIL.h"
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

// A request of the master (address, function, how many items) and the peer's answer after it, read
// by the transport the third byte picks.
void answer(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};
  if (size < 4 || size - 4 > kMbapBytes + 256) return;
  ModbusFrameBuffer request{};
  request.frame[0] = data[0];
  request.frame[1] = kFunctions[data[1] % 8];
  const std::uint8_t fc = request.frame[1];
  // Up to a chunk of the widest transport: 1888 bits or 118 registers.
  const std::int32_t asked = fc <= 2 ? 1 + data[2] * 1887 / 255 : 1 + data[2] % 118;
  request.length = 6;
  const std::uint8_t transport = data[3] % 3;
  data += 4;
  size -= 4;
  ModbusFrameBuffer reply;
  std::memset(&reply, 0xEE, sizeof reply);  // an earlier answer's bytes
  const auto n = static_cast<std::int32_t>(size);
  if (transport == 0) {
    if (size > kRtuReadBytes) return;
    mod_decodeRtu(data, n, &reply);
  } else if (transport == 1) {
    if (size > kAsciiReadChars) return;
    mod_decodeAscii(reinterpret_cast<const char*>(data), n, &reply);
  } else {
    reply.status = mod_decodeMbap(data, n, &reply) ? kModOk : kModTooShort;
  }
  const std::int32_t result = ckmoderr(&reply, &request);
  if (result < 0 || result > static_cast<std::int32_t>(kModNotOpen)) __builtin_trap();
  if (result != 0 || fc > 4) return;
  const std::int32_t items = mod_replyItems(&reply, fc, asked);
  if (items < 0 || items > asked) __builtin_trap();
  // The answer's data exactly as received and tables exactly as large as asked: a store past
  // either stops the run.
  const std::vector<std::uint8_t> received(reply.frame + 3, reply.frame + reply.length);
  if (fc <= 2) {
    if ((items + 7) / 8 > static_cast<std::int32_t>(received.size())) __builtin_trap();
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(asked), 2);
    storedig(bits.data(), items, received.data(), 0, 0, 0);
    for (std::int32_t i = 0; i < asked; ++i)
      if (bits[i] != (i < items ? 0u + ((received[i / 8] >> (i % 8)) & 1u) : 2u)) __builtin_trap();
  } else {
    if (2 * items > static_cast<std::int32_t>(received.size())) __builtin_trap();
    std::vector<std::uint16_t> regs(static_cast<std::size_t>(asked), 0);
    storereg(regs.data(), items, received.data(), 0, 0, 1);
  }
}

// Answers a master can take whole, one for each transport, so that mutations start past the check
// fields: a read of 15 coils, 2 holding registers and a write echo. Written beside any corpus.
void seedCorpus(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) return;
  using Bytes = std::vector<std::uint8_t>;
  auto rtu = [](Bytes pdu) {
    const std::uint16_t crc = mod_crc16(pdu.data(), static_cast<std::int32_t>(pdu.size()));
    pdu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    pdu.push_back(static_cast<std::uint8_t>(crc >> 8));
    return pdu;
  };
  auto ascii = [](const Bytes& pdu) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::uint8_t sum = 0;
    Bytes line{':'};
    for (std::uint8_t b : pdu) {
      line.push_back(static_cast<std::uint8_t>(kDigits[b >> 4]));
      line.push_back(static_cast<std::uint8_t>(kDigits[b & 15]));
      sum = static_cast<std::uint8_t>(sum + b);
    }
    const auto check = static_cast<std::uint8_t>(0u - sum);
    line.push_back(static_cast<std::uint8_t>(kDigits[check >> 4]));
    line.push_back(static_cast<std::uint8_t>(kDigits[check & 15]));
    line.push_back('\r');
    line.push_back('\n');
    return line;
  };
  auto tcp = [](const Bytes& pdu) {
    Bytes m{0, 1, 0, 0, 0, static_cast<std::uint8_t>(pdu.size())};
    m.insert(m.end(), pdu.begin(), pdu.end());
    return m;
  };
  const Bytes coils{7, 1, 2, 0xA5, 0x03}, registers{7, 3, 4, 0x12, 0x34, 0xAB, 0xCD}, echo{7, 16, 0, 10, 0, 2};
  const struct {
    std::uint8_t function, count;
    Bytes pdu;
  } answers[] = {{0, 2, coils}, {2, 1, registers}, {7, 1, echo}};
  int k = 0;
  for (const auto& a : answers)
    for (std::uint8_t transport = 0; transport < 3; ++transport, ++k) {
      Bytes seed{4, 7, a.function, a.count, transport};
      const Bytes body = transport == 0 ? rtu(a.pdu) : transport == 1 ? ascii(a.pdu) : tcp(a.pdu);
      seed.insert(seed.end(), body.begin(), body.end());
      const std::filesystem::path file = folder / ("seed-answer-" + std::to_string(k));
      if (std::filesystem::exists(file)) continue;
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()),
                                                  static_cast<std::streamsize>(seed.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0] % 5;
  ++data;
  --size;
  if (pick == 4) {
    answer(data, size);
    return 0;
  }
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
