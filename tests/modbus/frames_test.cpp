// The frame decoders of the transports: RTU check field and shortest frame, the ASCII line with
// its tolerated line ends and either-case digits, and the Modbus TCP length field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

}  // namespace
