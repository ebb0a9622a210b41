// The serial transport on an in-memory line: frames, escaping and CRC, the receiver and the
// sender, and the session rules (addressing, connect handshake, alternating sequence numbers,
// repetition of the last reply).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/service/fuzz.h"
#include "tests/service/serial_line.h"

namespace {

using namespace serial_line;

const Bytes kConnectReply = reply(0, 0x40, {0x01, 0x01, 0x00, 0x01, 0x00});
const Bytes kPing{0x00};
const Bytes kPingReply{0x00};

class Serial : public ::testing::Test, public SerialLine {
 protected:
  void SetUp() override { ASSERT_TRUE(open()); }
  void TearDown() override { close(); }
  void connect(int address = kOwnAddress) { ASSERT_EQ(exchange(frame(0x40, address, {})), kConnectReply); }
};

TEST(SerialCrc, StepsMatchTheStandardCheckValues) {
  std::uint16_t modbus = 0xFFFF, ccitt = 0xFFFF;
  for (char c : std::string("123456789")) {
    modbus = Crc16RevNext(modbus, static_cast<std::uint8_t>(c));
    ccitt = Crc16CcittNext(ccitt, static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(modbus, 0x4B37);
  EXPECT_EQ(ccitt, 0x29B1);
}

TEST_F(Serial, TheConnectReplyGoesOutEscapedWithItsCrc) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : Bytes{0x60, 0x01, 0x01, 0x00, 0x01, 0x00}) crc = Crc16RevNext(crc, b);
  Bytes expected{0x01, 0x60, 0x10, 0x21, 0x10, 0x21, 0x00, 0x10, 0x21, 0x00, 0x03};
  putEscaped(expected, static_cast<std::uint8_t>(crc >> 8));
  putEscaped(expected, static_cast<std::uint8_t>(crc));
  EXPECT_EQ(exchange(frame(0x40, -1, {})), expected);
}

TEST_F(Serial, SequenceNumbersAlternateAndARepeatedRequestGetsTheSameReplyAgain) {
  connect();
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
  // The same number again: the reply is repeated, the request not run again.
  port_.session.securityLevel = 3;
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, {0x60, 0x00, 0, 0, 0, 0})), reply(1, 0, kPingReply));
  EXPECT_EQ(port_.session.securityLevel, 3);
  EXPECT_EQ(exchange(frame(0x00, kOwnAddress, {0x12})), reply(0, 0, {0x00, 0x00}));
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
  // A request without data gets a reply without data.
  EXPECT_EQ(exchange(frame(0x00, kOwnAddress, {})), reply(0, 0, {}));
}

TEST_F(Serial, AfterTheConnectReplyAnUnexpectedNumberRepeatsIt) {
  connect();
  EXPECT_EQ(exchange(frame(0x00, kOwnAddress, kPing)), kConnectReply);
  EXPECT_EQ(exchange(frame(0x05, kOwnAddress, kPing)), kConnectReply);
  // A second connect starts the session again at level 0 and sequence 1.
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
  port_.session.securityLevel = 9;
  connect();
  EXPECT_EQ(port_.session.securityLevel, 0);
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
}

TEST_F(Serial, FramesForOthersAndOutOfSessionAreDropped) {
  const struct {
    const char* what;
    Bytes sent;
  } dropped[] = {
      {"a request before any connect", frame(0x01, kOwnAddress, kPing)},
      {"a connect with 3 data bytes", frame(0x40, kOwnAddress, {1, 2, 3})},
      {"a connect for another station", frame(0x40, 6, {})},
      {"a bad CRC", [] {
         Bytes f = frame(0x40, kOwnAddress, {});
         f.back() ^= 0x40;
         return f;
       }()},
  };
  for (const auto& k : dropped) EXPECT_EQ(exchange(k.sent), Bytes{}) << k.what;
  // The address byte's high bits are not looked at; 2 data bytes are a connect still.
  EXPECT_EQ(exchange(frame(0x40, 0x35, {1, 2})), kConnectReply);
  // Requests must be addressed as the connect was.
  EXPECT_EQ(exchange(frame(0x01, -1, kPing)), Bytes{});
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
  // A connect without an address byte reaches every station; then only unaddressed requests count.
  connect(-1);
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), Bytes{});
  EXPECT_EQ(exchange(frame(0x01, -1, kPing)), reply(1, 0, kPingReply));
}

// A frame read but not served leaves no more behind than a served one: a login dropped, or answered
// with the last reply again, keeps no password in the receive buffer.
TEST_F(Serial, AFrameReadButNotServedLeavesNothingInTheBuffer) {
  Bytes login{0x61};
  for (const char* text : {"service", "s3rvice"}) login.insert(login.end(), text, text + std::strlen(text) + 1);
  Bytes tooLong = login;
  tooLong.resize(257, 0x00);
  // A CRC wrong in its low byte, and one wrong already in its high byte, the first after the ETX.
  Bytes badCrc = frame(0x01, kOwnAddress, login), badCrcHigh = badCrc;
  badCrc.back() ^= 0x40;
  badCrcHigh[badCrcHigh.size() - 2] ^= 0x40;
  // A login cut off before its end by the start of a frame that is itself cut off.
  Bytes padded = login;
  padded.resize(login.size() + 16, 0x00);
  Bytes cutShort = frame(0x01, kOwnAddress, padded);
  cutShort.resize(cutShort.size() - 12);
  cutShort.insert(cutShort.end(), {0x01, 0x31});
  const struct {
    const char* what;
    bool connectFirst;
    Bytes sent, reply;
  } cases[] = {
      {"before any connect", false, frame(0x01, kOwnAddress, login), {}},
      {"for another station", true, frame(0x01, 6, login), {}},
      {"without the address the connect had", true, frame(0x01, -1, login), {}},
      {"with the number of the last reply", true, frame(0x00, kOwnAddress, login), kConnectReply},
      {"as a connect with too much data", false, frame(0x40, kOwnAddress, login), {}},
      {"with a bad CRC", true, badCrc, {}},
      {"with a bad CRC from its first byte", true, badCrcHigh, {}},
      {"longer than the buffer", true, frame(0x01, kOwnAddress, tooLong), {}},
      {"cut short by a new frame", true, cutShort, {}},
  };
  for (const auto& k : cases) {
    close();
    ASSERT_TRUE(open()) << k.what;
    if (k.connectFirst) connect();
    EXPECT_EQ(exchange(k.sent), k.reply) << k.what;
    const std::string kept(reinterpret_cast<const char*>(port_.receive), sizeof port_.receive);
    EXPECT_EQ(kept.find("s3rvice"), std::string::npos) << k.what;
  }
}

TEST_F(Serial, TheReceiverUndoesEscapesAndKeepsToItsBuffer) {
  connect();
  // A data byte 0x03 travels as 10 23; SOH in the middle starts a new frame; DLE before ETX ends it.
  Bytes f = frame(0x01, kOwnAddress, {0x50});
  Bytes junk{0x01, 0x31, 0x05, 0x99};  // abandoned by the SOH that follows
  junk.insert(junk.end(), f.begin(), f.end());
  const Bytes r = exchange(junk);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r, reply(1, 0, {0x00, 'Q', 'u', 'e', 'n', 'p', 'o', 'r', 't', ' ', 'C', 'l', 'a', 's', 's', 'i', 'c',
                            ' ', 'v', '2', '.', '0', '5', 0x00}));
  // 256 data bytes are a frame; 257 are not.
  Bytes full(256, 0x00);
  full[0] = 0x28;  // a batch read of nothing but zero handles
  const Bytes accepted = exchange(frame(0x00, kOwnAddress, full));
  EXPECT_FALSE(accepted.empty());
  full.push_back(0x00);
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, full)), Bytes{});
  Bytes withEtx = frame(0x01, kOwnAddress, {0x03});
  EXPECT_EQ(withEtx[4], 0x10);
  EXPECT_EQ(withEtx[5], 0x23);
  EXPECT_EQ(exchange(withEtx), reply(1, 0, {0xFF}));  // request code 3 is unknown
  // A DLE right before the ETX does not keep the ETX from ending the data.
  Bytes dleEtx = frame(0x00, kOwnAddress, kPing);
  const auto etx = dleEtx.end() - 3;
  ASSERT_EQ(*etx, 0x03);
  dleEtx.insert(etx, 0x10);
  EXPECT_EQ(exchange(dleEtx), reply(0, 0, kPingReply));
}

TEST_F(Serial, TheSenderKeepsItsPlaceWhenTheLineRefuses) {
  connect();
  // The reply of request 0x12 is 00 00; refuse the put right after the first DLE of a CRC or data
  // escape: look for one in the expected frame.
  const Bytes expected = reply(1, 0, kPingReply);
  int dle = -1;
  for (std::size_t i = 1; i < expected.size(); ++i)
    if (expected[i] == 0x10) dle = static_cast<int>(i);
  line_.refuseAt = dle >= 0 ? dle + 1 : 2;
  const Bytes first = exchange(frame(0x01, kOwnAddress, kPing));
  const Bytes rest = exchange({});
  Bytes whole = first;
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_EQ(whole, expected);
}

TEST_F(Serial, TheFrameBufferTakesAtMost248BytesWithItsEscapes) {
  pCurZQSerialPort = &port_;
  serialInstallSendMembers();
  PduPrepare(1, 0);
  while (port_.frame.length < 248) pZqInsert(0x41);
  EXPECT_EQ(pInsertWillOverflow(1), 0);
  pZqInsert(0x41);  // accepted at a total of 248
  EXPECT_EQ(port_.frame.length, 249);
  EXPECT_EQ(pInsertWillOverflow(1), 1);
  pZqInsert(0x41);
  EXPECT_EQ(port_.frame.length, 249);
  // Escaped bytes count twice; the total never passes 250.
  PduPrepare(1, 0);
  for (int i = 0; i < 200; ++i) pZqInsert(0x10);
  EXPECT_EQ(port_.frame.length + port_.frame.escapes, 249);
  pCurZQSerialPort = nullptr;
}

TEST_F(Serial, TransportCallsRecordTheirFaults) {
  pCurZQSerialPort = &port_;
  EXPECT_EQ(ZqTransportInit(15), 0);
  EXPECT_EQ(ZqTransportInit(16), 255);
  EXPECT_EQ(ExceptionResId, 2201);
  EXPECT_EQ(ExceptionResErrorType, 7);
  EXPECT_EQ(ZqTransportOpen(Connect), -1);  // already open
  EXPECT_EQ(ExceptionResErrorType, 4);
  EXPECT_EQ(serialQuenportOpenChannel(), -1);
  EXPECT_EQ(ExceptionResId, 2200);
  EXPECT_EQ(ZqTransportClose(), 0);
  EXPECT_EQ(ZqReceive(), 0);
  EXPECT_EQ(ExceptionResErrorType, 2);
  ExceptionResError(0, 3);
  EXPECT_EQ(ExceptionResErrorType, 3);
  EXPECT_EQ(ExceptionResId, 2201);
  pCurZQSerialPort = nullptr;
}

TEST_F(Serial, APortWhoseDeviceGoesAwayHandsTheTokenBack) {
  ZqSerialPortConfig gone{0}, stays{2};
  ZqSerialPort ports[2] = {port_, {}};
  ports[0].session.changePermission = kChangeHolder;
  ports[0].config = &gone;
  ports[1].session = {1, 0, kChangeExcluded};
  ports[1].config = &stays;
  ports[1].device = 2;
  ZQSerialPorts = ports;
  numSerialZQPorts = 2;
  serialZqSlave();
  EXPECT_EQ(ports[0].session.inUse, 0);
  EXPECT_EQ(ports[0].session.changePermission, kChangeFree);
  EXPECT_EQ(ports[1].session.changePermission, kChangeAllowed);
  EXPECT_EQ(pCurZQSerialPort, nullptr);
}

// A login does not outlive its port: once the device goes away, what comes on the port when it is
// back starts at level 0, even with the sequence number the old session expected.
TEST_F(Serial, APortWhoseDeviceGoesAwayDropsItsLogin) {
  connect();
  port_.session.securityLevel = 4;  // as a login leaves it
  config_.device = 0;
  exchange({});
  EXPECT_EQ(port_.session.inUse, 0);
  EXPECT_EQ(port_.session.securityLevel, 0);
  config_.device = 1;
  exchange({});
  ASSERT_EQ(port_.session.inUse, 1);
  const std::uint8_t readLevel = SecurityReadControlInfo;
  SecurityReadControlInfo = 4;
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, {0x57})), reply(1, 0, {kZqLevel}));
  SecurityReadControlInfo = readLevel;
}

// A port set up again on a record a pass released serves: opening its still-open channel again is
// refused and only recorded.
TEST_F(Serial, APortSetUpAgainAfterItsReleaseServes) {
  ZqSerialPortConfig config{1};
  const std::uint16_t parameters[2] = {0, kOwnAddress};
  ZqSerialPort record{};
  ZQSerialPorts = &record;
  numSerialZQPorts = 1;
  EXPECT_EQ(QuenportInitSerialPort(&config, parameters), 0);
  config.device = 0;
  serialZqSlave();
  EXPECT_EQ(record.session.inUse, 0);
  config.device = 1;
  ExceptionResId = ExceptionResErrorType = 0;
  EXPECT_EQ(QuenportInitSerialPort(&config, parameters), 0);
  EXPECT_EQ(ExceptionResId, 2200);
  EXPECT_EQ(ExceptionResErrorType, 4);
  EXPECT_EQ(record.session.inUse, 1);
  pCurZQSerialPort = nullptr;
}

TEST_F(Serial, MutatedFramesNeverBreakTheSession) {
  rig::Mutator m(0x5E41A1);
  const std::vector<Bytes> valid = seedFrames();
  for (int i = 0; i < 3000; ++i) {
    const Bytes out = exchange(m.mutate(valid[m.below(static_cast<std::uint32_t>(valid.size()))]));
    ASSERT_LE(out.size(), 256u);
    if (!out.empty()) {
      EXPECT_EQ(out.front(), 0x01);
    }
  }
  // Whatever came before, a new connect and a request are answered.
  exchange({0x03, 0x03});
  connect();
  EXPECT_EQ(exchange(frame(0x01, kOwnAddress, kPing)), reply(1, 0, kPingReply));
}

}  // namespace
