// The frame decoders of the transports: RTU check field and shortest frame, the ASCII line with
// its tolerated line ends and either-case digits, and the Modbus TCP length field; and a master's
// read reply checked against its byte count as each transport delivers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modbus/MODMSTR.h"
#include "modbus/MODUTIL.h"
#include "modbus/ModbusTransport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

ModbusFrameBuffer rtu(const Bytes& bytes) {
  ModbusFrameBuffer b{};
  mod_decodeRtu(bytes.data(), static_cast<std::int32_t>(bytes.size()), &b);
  return b;
}

ModbusFrameBuffer ascii(const std::string& line) {
  ModbusFrameBuffer b{};
  mod_decodeAscii(line.data(), static_cast<std::int32_t>(line.size()), &b);
  return b;
}

TEST(RtuFrames, ShortestFrameCheckFieldAndTooShort) {
  const Bytes request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
  ModbusFrameBuffer b = rtu(request);
  EXPECT_EQ(b.status, kModOk);
  EXPECT_EQ(b.length, 6);
  EXPECT_EQ(rtu({0x01, 0x81, 0x02, 0xC1, 0x91}).status, kModOk);  // 5 bytes: an exception reply
  EXPECT_EQ(rtu({0x01, 0x81, 0x02, 0xC1, 0x91}).length, 3);
  EXPECT_EQ(rtu({0x01, 0x81, 0xC1, 0x91}).status, kModTooShort);
  Bytes corrupt = request;
  corrupt[3] ^= 0x10;
  EXPECT_EQ(rtu(corrupt).status, kModCheckField);
}

TEST(AsciiFrames, LineEndsAndEitherCaseDigitsAreTolerated) {
  const Bytes expected = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  for (const char* line : {":010300000001FB\n", ":010300000001FB\r\n", ":010300000001fb\n", "xx:010300000001FB\n"}) {
    ModbusFrameBuffer b = ascii(line);
    EXPECT_EQ(b.status, kModOk) << line;
    EXPECT_EQ(Bytes(b.frame, b.frame + b.length), expected) << line;
  }
  EXPECT_EQ(ascii(":010300000001FC\n").status, kModCheckField);
  EXPECT_EQ(ascii(":0103\n").status, kModTooShort);  // five characters after the colon
  EXPECT_EQ(ascii("010300000001FB\n").status, kModTooShort);  // no colon
}

TEST(TcpFrames, TheLengthFieldIsCheckedAsAWhole) {
  struct Case {
    Bytes message;
    bool accepted;
  };
  const Case cases[] = {
      {{0x12, 0x34, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1}, true},
      {{0x12, 0x34, 0, 0, 0, 1, 1}, false},               // unit id only
      {{0x12, 0x34, 0, 0, 0, 7, 1, 3, 0, 0, 0, 1}, false},  // announces more than came
      {{0x12, 0x34, 0, 0, 1, 6, 1, 3, 0, 0, 0, 1}, false},  // high byte set
  };
  for (const Case& c : cases) {
    ModbusFrameBuffer b{};
    EXPECT_EQ(mod_decodeMbap(c.message.data(), static_cast<std::int32_t>(c.message.size()), &b), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(b.length, 6);
      EXPECT_EQ(Bytes(b.header, b.header + 6), Bytes(c.message.begin(), c.message.begin() + 6));
      EXPECT_EQ(b.frame[0], 1);
    }
  }
}

// Each transport leaves its own framing behind (CRC, LRC and line end, MBAP header): the byte
// count is held against what remains. Fewer registers than asked, counted as they came, is still
// an answer.
TEST(ReadReplyCheck, AByteCountBeyondTheBytesBehindItIsTooShortOnEveryTransport) {
  ModbusFrameBuffer request{};
  const Bytes asked = {0x01, 0x04, 0xC3, 0x50, 0x00, 0x02};
  std::copy(asked.begin(), asked.end(), request.frame);
  request.length = 6;
  struct Case {
    const char* what;
    Bytes reply;
    std::int32_t result;
  };
  const Case cases[] = {
      {"both registers", {0x01, 0x04, 4, 0, 1, 0, 2}, 0},
      {"one register, counted as one", {0x01, 0x04, 2, 0, 1}, 0},
      {"a count and nothing behind it", {0x01, 0x04, 240}, kModTooShort},
      {"a count one byte beyond", {0x01, 0x04, 4, 0, 1, 0}, kModTooShort},
      {"an exception", {0x01, 0x84, 2}, 2},
  };
  for (const Case& c : cases) {
    Bytes withCrc = c.reply;
    const std::uint16_t crc = mod_crc16(c.reply.data(), static_cast<std::int32_t>(c.reply.size()));
    withCrc.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    withCrc.push_back(static_cast<std::uint8_t>(crc >> 8));
    std::string line(1 + 2 * (c.reply.size() + 1), ':');
    std::uint8_t sum = 0, unused = 0;
    for (std::size_t i = 0; i < c.reply.size(); ++i) btoh(&line[1 + 2 * i], &sum, c.reply[i]);
    btoh(&line[1 + 2 * c.reply.size()], &unused, static_cast<std::uint8_t>(-sum));
    line += "\r\n";
    Bytes message = {0, 1, 0, 0, 0, static_cast<std::uint8_t>(c.reply.size())};
    message.insert(message.end(), c.reply.begin(), c.reply.end());
    ModbusFrameBuffer tcp{};
    ASSERT_TRUE(mod_decodeMbap(message.data(), static_cast<std::int32_t>(message.size()), &tcp)) << c.what;
    const ModbusFrameBuffer decoded[] = {rtu(withCrc), ascii(line), tcp};
    for (const ModbusFrameBuffer& reply : decoded) {
      ASSERT_EQ(reply.status, kModOk) << c.what << " " << &reply - decoded;
      EXPECT_EQ(ckmoderr(&reply, &request), c.result) << c.what << " " << &reply - decoded;
    }
  }
}

}  // namespace
