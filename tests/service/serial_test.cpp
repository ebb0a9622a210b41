// The serial transport on an in-memory line: frames, escaping and CRC, the receiver and the
// sender, and the session rules (addressing, connect handshake, alternating sequence numbers,
// repetition of the last reply).
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "data/iolock_standin.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqSerial.h"
#include "tests/service/fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kOwnAddress = 5;

struct Line {
  std::deque<std::uint8_t> in;
  Bytes out;
  int refuseAt = -1;  // the put of this many bytes so far is refused once
};
Line* line = nullptr;

std::int32_t lineGetc(std::uint8_t* c) {
  if (line->in.empty()) return 254;
  *c = line->in.front();
  line->in.pop_front();
  return 0;
}
std::int32_t linePutc(std::uint8_t c) {
  if (line->refuseAt == static_cast<int>(line->out.size())) {
    line->refuseAt = -1;
    return 254;
  }
  line->out.push_back(c);
  return 0;
}

bool escaped(std::uint8_t c) { return c == 0x01 || c == 0x03 || c == 0x0D || c == 0x10 || c == 0x11 || c == 0x13; }
void putEscaped(Bytes& out, std::uint8_t c) {
  if (escaped(c)) {
    out.push_back(0x10);
    out.push_back(c | 0x20);
  } else {
    out.push_back(c);
  }
}

// A frame as the tool sends it; address < 0: no address byte. The CRC covers the data before
// escaping, but the head and the address as they stand on the line.
Bytes frame(std::uint8_t head, int address, const Bytes& data) {
  Bytes covered{static_cast<std::uint8_t>(head | (address >= 0 ? 0x10 : 0))};
  if (address >= 0) covered.push_back(static_cast<std::uint8_t>(address));
  const std::size_t fields = covered.size();
  covered.insert(covered.end(), data.begin(), data.end());
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < covered.size(); ++i) {
    const std::uint8_t b = covered[i];
    crc = Crc16RevNext(crc, i < fields && escaped(b) ? static_cast<std::uint8_t>(b | 0x20) : b);
  }
  Bytes out{0x01};
  for (std::uint8_t b : covered) putEscaped(out, b);
  out.push_back(0x03);
  putEscaped(out, static_cast<std::uint8_t>(crc >> 8));
  putEscaped(out, static_cast<std::uint8_t>(crc));
  return out;
}
// A reply as the controller sends it: no address byte, head with 0x20.
Bytes reply(std::uint8_t sequence, std::uint8_t kind, const Bytes& data) {
  return frame(static_cast<std::uint8_t>(sequence | 0x20 | kind), -1, data);
}

const Bytes kConnectReply = reply(0, 0x40, {0x01, 0x01, 0x00, 0x01, 0x00});
const Bytes kPing{0x00};
const Bytes kPingReply{0x00};

class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    line = &line_;
    _SYS_INFO_C_PWD = 0;  // the outputs run
    ZqApiClassicInit(&kApplicationDescriptor);
    port_ = {};
    config_.device = 1;
    port_.config = &config_;
    port_.device = 1;
    port_.session = {1, 0, kChangeAllowed};
    pCurZQSerialPort = &port_;
    ASSERT_EQ(ZqTransportInit(kOwnAddress), 0);
    ASSERT_EQ(ZqTransportOpen(Connect), 0);
    InPduOpen(lineGetc);
    OutPduOpen(linePutc);
    port_.portSetUp = 1;
    ASSERT_EQ(serialQuenportOpenChannel(), 0);
    pCurZQSerialPort = nullptr;
    ZQSerialPorts = &port_;
    numSerialZQPorts = 1;
    _ZQ_SLAVEpid = 1;  // the slave pass runs only while the service task exists
  }
  void TearDown() override {
    ZQSerialPorts = nullptr;
    numSerialZQPorts = 0;
    _ZQ_SLAVEpid = 0;
    line = nullptr;
  }
  // Puts bytes on the line, runs one slave pass, and takes what the controller sent.
  Bytes exchange(const Bytes& in) {
    line_.in.insert(line_.in.end(), in.begin(), in.end());
    serialZqSlave();
    Bytes out;
    out.swap(line_.out);
    return out;
  }
  void connect(int address = kOwnAddress) { ASSERT_EQ(exchange(frame(0x40, address, {})), kConnectReply); }

  Line line_;
  ZqSerialPortConfig config_{};
  ZqSerialPort port_{};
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

TEST_F(Serial, MutatedFramesNeverBreakTheSession) {
  rig::Mutator m(0x5E41A1);
  const Bytes valid[] = {frame(0x40, kOwnAddress, {}), frame(0x01, kOwnAddress, kPing),
                         frame(0x00, kOwnAddress, {0x50}), frame(0x01, -1, {0x23, 0xC2, 0xF0, 0x00, 0x02})};
  for (int i = 0; i < 3000; ++i) {
    const Bytes out = exchange(m.mutate(valid[m.below(4)]));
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
