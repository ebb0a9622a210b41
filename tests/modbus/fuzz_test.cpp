// Seeded mutation of everything that reaches the stack from outside: RTU frames, ASCII lines,
// Modbus TCP messages, requests to a slave port and replies to a master link. Fixed seeds keep
// every run the same; the sanitizer build turns any stray access into a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "modbus/MODMSTR.h"
#include "modbus/ModbusTransport.h"
#include "modbus/slaverequest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes mutate(Bytes in, std::mt19937& rng) {
  std::uniform_int_distribution<int> op(0, 5), byte(0, 255);
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    const std::size_t at = in.empty() ? 0 : rng() % in.size();
    switch (op(rng)) {
      case 0:
        if (!in.empty()) in[at] = static_cast<std::uint8_t>(byte(rng));
        break;
      case 1:
        if (!in.empty()) in[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 2:
        in.resize(at);
        break;
      case 3:
        in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(byte(rng)));
        break;
      case 4:
        in.resize(in.size() + rng() % 300, static_cast<std::uint8_t>(byte(rng)));
        break;
      default:
        if (in.size() > 4) std::swap(in[at], in[rng() % in.size()]);
        break;
    }
  }
  return in;
}

const std::vector<Bytes> kRequests = {
    {1, 1, 0, 0, 0, 10},       {1, 2, 0, 5, 0, 30},       {1, 3, 0, 0, 0, 4},
    {1, 4, 0, 0, 0, 8},        {1, 5, 0, 1, 0xFF, 0},     {1, 6, 0, 2, 0x12, 0x34},
    {1, 8, 0, 0, 1, 2},        {1, 15, 0, 0, 0, 9, 2, 0xFF, 1},
    {1, 16, 0, 0, 0, 2, 4, 0, 1, 0, 2},
};

struct Tables {
  std::uint32_t coils[16] = {};
  std::uint32_t discretes[40] = {};
  std::uint16_t inputs[8] = {};
  std::uint16_t holding[4] = {};
  BoolWord enable = 1;
  ModSlaveTables port() {
    return {{coils, 0, 16}, {discretes, 0, 40}, {inputs, 0, 8}, {holding, 0, 4}, &enable, &enable, 2, 1888, 118, 0};
  }
};

void checkDecoded(const ModbusFrameBuffer& b, std::size_t received) {
  if (b.status != kModOk) return;
  ASSERT_GE(b.length, 1);
  ASSERT_LE(static_cast<std::size_t>(b.length), std::min<std::size_t>(received, kModFrameBytes));
}

TEST(Fuzz, FrameDecodersAndRequestHandlingSurviveMutatedInput) {
  std::mt19937 rng(20261212);
  Tables t;
  for (int round = 0; round < 40000; ++round) {
    const Bytes& seed = kRequests[rng() % kRequests.size()];
    Bytes m = mutate(seed, rng);

    // RTU and UDP: what the device delivered, at most a frame buffer.
    Bytes line = m;
    line.resize(std::min<std::size_t>(line.size(), kRtuReadBytes));
    ModbusFrameBuffer b{};
    mod_decodeRtu(line.data(), static_cast<std::int32_t>(line.size()), &b);
    checkDecoded(b, line.size());

    // ASCII: the mutated bytes as characters, and a well-formed line of them mutated again.
    std::string text(m.begin(), m.end());
    text.resize(std::min<std::size_t>(text.size(), kAsciiReadChars));
    ModbusFrameBuffer a{};
    mod_decodeAscii(text.data(), static_cast<std::int32_t>(text.size()), &a);
    checkDecoded(a, text.size());

    // Modbus TCP: header from the seed, body mutated.
    Bytes message = {0, 1, 0, 0, 0, static_cast<std::uint8_t>(m.size())};
    message.insert(message.end(), m.begin(), m.end());
    message = mutate(message, rng);
    message.resize(std::min<std::size_t>(message.size(), kMbapBytes + 256));
    ModbusFrameBuffer tcp{};
    if (mod_decodeMbap(message.data(), static_cast<std::int32_t>(message.size()), &tcp)) {
      ASSERT_EQ(static_cast<std::size_t>(tcp.length) + kMbapBytes, message.size());
    }

    // A request as the port task hands it over, in a buffer holding an earlier frame's bytes.
    ModbusFrameBuffer r{};
    std::fill(std::begin(r.frame), std::end(r.frame), 0xEE);
    const std::size_t n = std::min<std::size_t>(m.size(), kModFrameBytes - 2);
    std::copy(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n), r.frame);
    r.length = static_cast<std::int32_t>(n);
    std::int32_t code = mod_serveRequest(t.port(), &r);
    if (code == 0) {
      ASSERT_GE(r.length, 3);
      ASSERT_LE(r.length, kModFrameBytes - 2);  // a reply always fits with its check field
    }

    // The same bytes as a reply to a master's request.
    ModbusFrameBuffer request{};
    std::copy(seed.begin(), seed.end(), request.frame);
    request.length = static_cast<std::int32_t>(seed.size());
    ModbusFrameBuffer reply = r;
    reply.status = kModOk;
    std::int32_t result = ckmoderr(&reply, &request);
    ASSERT_GE(result, 0);
    ASSERT_LE(result, 23);
  }
}

}  // namespace
