// The own SDO server, answer by answer in the standard frame layout, and the capture of responses
// to the controller's client SDOs.
#include <gtest/gtest.h>

#include "tests/canopen/test_network.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the eight bytes of an abort answer: 0x80, the index, the sub-index and the code, with
// index and code low byte first. Index 0x1017 thus gives 0x17, 0x10, as each cast keeps only the
// lowest byte.
Bytes abortOf(std::uint16_t index, std::uint8_t sub, std::uint32_t code) {
  return {0x80,
          static_cast<std::uint8_t>(index),
          static_cast<std::uint8_t>(index >> 8),
          sub,
          static_cast<std::uint8_t>(code),
          static_cast<std::uint8_t>(code >> 8),
          static_cast<std::uint8_t>(code >> 16),
          static_cast<std::uint8_t>(code >> 24)};
}

struct SdoServer : NetworkTest {
  // Sends one request to the server of node 5 on 0x605 and returns its answer from 0x585, which
  // must be a single frame of eight bytes. The checks are EXPECT because a gtest ASSERT only
  // compiles in a function returning void.
  Bytes ask(Bytes request) {
    // Answers to earlier requests would otherwise still be in the log and spoil the count below.
    vx::can::clearLog(kPort);
    deliver(0x605, request);
    auto frames = sent();
    EXPECT_EQ(frames.size(), 1u);
    if (frames.empty()) return {};
    EXPECT_EQ(frames[0].frame.cobId, 0x585);
    EXPECT_EQ(frames[0].frame.length, 8);
    return bytesOf(frames[0].frame);
  }
};

TEST_F(SdoServer, AnswersEveryRequestAsTheStandardLayoutSays) {
  struct Case {
    const char* what;
    // True runs the row in operational state, where values can still be read and written but a
    // PDO's COB-ID is refused.
    bool operational;
    Bytes request;
    Bytes response;
  };
  // The command byte of an expedited transfer carries the size: 0x4F, 0x4B and 0x43 answer with 1,
  // 2 and 4 bytes, and 0x2F, 0x2B and 0x23 write as many. Values go low byte first, so 0x05, 0x02,
  // 0, 0 is COB-ID 0x205. The three-byte upload request has no sub-index byte, and its abort
  // reports sub-index 0.
  const Case cases[] = {
      {"u16 upload", false, {0x40, 0x17, 0x10, 0, 0, 0, 0, 0}, {0x4B, 0x17, 0x10, 0, 0xE8, 0x03, 0, 0}},
      {"u32 upload", true, {0x40, 0x00, 0x10, 0, 0, 0, 0, 0}, {0x43, 0x00, 0x10, 0, 0x91, 0x01, 0x02, 0x00}},
      {"u8 upload", false, {0x40, 0x01, 0x10, 0, 0, 0, 0, 0}, {0x4F, 0x01, 0x10, 0, 0x00, 0, 0, 0}},
      {"identity serial", false, {0x40, 0x18, 0x10, 4, 0, 0, 0, 0}, {0x43, 0x18, 0x10, 4, 0xD4, 0xC3, 0xB2, 0xA1}},
      {"identity count", false, {0x40, 0x18, 0x10, 0, 0, 0, 0, 0}, {0x4F, 0x18, 0x10, 0, 4, 0, 0, 0}},
      {"identity structure", false, {0x40, 0x18, 0x10, 255, 0, 0, 0, 0}, {0x4B, 0x18, 0x10, 255, 0x23, 0x07, 0, 0}},
      {"server COB-ID", false, {0x40, 0x00, 0x12, 1, 0, 0, 0, 0}, {0x43, 0x00, 0x12, 1, 0x05, 0x06, 0, 0}},
      {"client node", false, {0x40, 0x80, 0x12, 3, 0, 0, 0, 0}, {0x4F, 0x80, 0x12, 3, 3, 0, 0, 0}},
      {"RPDO COB-ID", false, {0x40, 0x00, 0x14, 1, 0, 0, 0, 0}, {0x43, 0x00, 0x14, 1, 0x05, 0x02, 0, 0}},
      {"TPDO type", false, {0x40, 0x01, 0x18, 2, 0, 0, 0, 0}, {0x4F, 0x01, 0x18, 2, 3, 0, 0, 0}},
      {"PDO structure", false, {0x40, 0x01, 0x18, 255, 0, 0, 0, 0}, {0x4B, 0x01, 0x18, 255, 0x20, 0x20, 0, 0}},
      {"u8 download", false, {0x2F, 0x00, 0x20, 0, 0x5A, 0, 0, 0}, {0x60, 0x00, 0x20, 0, 0, 0, 0, 0}},
      {"u16 download", true, {0x2B, 0x01, 0x20, 0, 0x34, 0x12, 0, 0}, {0x60, 0x01, 0x20, 0, 0, 0, 0, 0}},
      {"command 0x60", false, {0x60, 0x00, 0x10, 0, 0, 0, 0, 0}, abortOf(0x1000, 0, kSdoAbortCommand)},
      {"abort as request", false, {0x80, 0x00, 0x10, 0, 0, 0, 0, 0}, abortOf(0x1000, 0, kSdoAbortCommand)},
      {"write-only upload", false, {0x40, 0x02, 0x20, 0, 0, 0, 0, 0}, abortOf(0x2002, 0, kSdoAbortWriteOnly)},
      {"byte-list download", false, {0x2F, 0x22, 0x00, 0, 1, 0, 0, 0}, abortOf(0x0022, 0, kSdoAbortWriteOnly)},
      {"read-only download", false, {0x2B, 0x17, 0x10, 0, 1, 0, 0, 0}, abortOf(0x1017, 0, kSdoAbortReadOnly)},
      {"SDO object download", false, {0x23, 0x00, 0x12, 1, 1, 0, 0, 0}, abortOf(0x1200, 1, kSdoAbortReadOnly)},
      {"identity download", false, {0x23, 0x18, 0x10, 1, 1, 0, 0, 0}, abortOf(0x1018, 1, kSdoAbortReadOnly)},
      {"PDO sub 0", false, {0x2F, 0x00, 0x18, 0, 5, 0, 0, 0x80}, abortOf(0x1800, 0, kSdoAbortReadOnly)},
      {"absent", false, {0x40, 0x00, 0x30, 0, 0, 0, 0, 0}, abortOf(0x3000, 0, kSdoAbortNoObject)},
      {"first entry", false, {0x40, 0x20, 0x00, 0, 0, 0, 0, 0}, abortOf(0x0020, 0, kSdoAbortNoObject)},
      {"below the first entry", false, {0x40, 0x01, 0x00, 0, 0, 0, 0, 0}, abortOf(0x0001, 0, kSdoAbortNoObject)},
      {"structure definition", false, {0x40, 0x22, 0x00, 1, 0, 0, 0, 0}, abortOf(0x0022, 1, kSdoAbortNoObject)},
      {"u16 with 1 byte", false, {0x2F, 0x01, 0x20, 0, 1, 0, 0, 0}, abortOf(0x2001, 0, kSdoAbortLength)},
      {"PDO type with 2", false, {0x2B, 0x01, 0x18, 2, 1, 0, 0, 0x80}, abortOf(0x1801, 2, kSdoAbortLength)},
      {"u8 with 2 bytes", false, {0x2B, 0x00, 0x20, 0, 1, 0, 0, 0}, abortOf(0x2000, 0, kSdoAbortLengthHigh)},
      {"u32 with 2 bytes", false, {0x2B, 0x02, 0x20, 0, 1, 0, 0, 0}, abortOf(0x2002, 0, kSdoAbortLengthLow)},
      {"COB-ID with 2", false, {0x2B, 0x01, 0x18, 1, 1, 0, 0, 0x80}, abortOf(0x1801, 1, kSdoAbortLengthLow)},
      {"u16 sub 1", false, {0x40, 0x17, 0x10, 1, 0, 0, 0, 0}, abortOf(0x1017, 1, kSdoAbortSubIndex)},
      {"identity sub 5", false, {0x40, 0x18, 0x10, 5, 0, 0, 0, 0}, abortOf(0x1018, 5, kSdoAbortSubIndex)},
      {"PDO sub 4", false, {0x40, 0x00, 0x18, 4, 0, 0, 0, 0}, abortOf(0x1800, 4, kSdoAbortSubIndex)},
      {"u8 download sub 1", false, {0x2F, 0x00, 0x20, 1, 1, 0, 0, 0}, abortOf(0x2000, 1, kSdoAbortSubIndex)},
      {"PDO in operational", true, {0x23, 0x00, 0x18, 1, 0x85, 0x01, 0, 0x80}, abortOf(0x1800, 1, kSdoAbortState)},
      {"valid PDO kept valid", false, {0x23, 0x00, 0x18, 1, 0x86, 0x01, 0, 0}, abortOf(0x1800, 1, kSdoAbortState)},
      {"short upload", false, {0x40, 0x17, 0x10}, abortOf(0x1017, 0, kSdoAbortLength)},
      {"short download", false, {0x23, 0x02, 0x20, 0, 1, 2}, abortOf(0x2002, 0, kSdoAbortLength)},
  };
  // All rows run on one open network, so a value written by one row is still there for the rows
  // after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each row, so that the u16 upload reads 1000, which is 0x03E8 and goes out as
    // 0xE8, 0x03.
    net.heartbeatMs = 1000;
    r.NmtState = c.operational ? kNmtOperational : kNmtPreOperational;
    EXPECT_EQ(ask(c.request), c.response);
  }
  // Left by the two accepted downloads. Later rows try to write 1 to 0x2000 with two bytes and at
  // sub-index 1, and to 0x2001 with one byte, and these refusals must leave both values alone.
  EXPECT_EQ(net.u8, 0x5A);
  EXPECT_EQ(net.u16, 0x1234);
  EXPECT_EQ(net.heartbeatMs, 1000);
}

// The top bit of the COB-ID, 0x80 in the last data byte, marks the PDO as invalid. The steps
// depend on their order: the other settings are written between setting that bit and clearing it.
TEST_F(SdoServer, AValidPdoIsChangedOnlyAfterBeingMadeInvalid) {
  EXPECT_EQ(ask({0x23, 0x00, 0x14, 1, 0x06, 0x02, 0, 0}), abortOf(0x1400, 1, kSdoAbortState));
  EXPECT_EQ(ask({0x23, 0x00, 0x14, 1, 0x06, 0x02, 0, 0x80})[0], 0x60);
  EXPECT_EQ(net.rpdo1.cobId, 0x80000206u);
  EXPECT_EQ(ask({0x2B, 0x00, 0x14, 3, 0x34, 0x12, 0, 0})[0], 0x60);  // an invalid PDO takes any sub-index
  EXPECT_EQ(net.rpdo1.inhibitTime, 0x1234);
  EXPECT_EQ(ask({0x2B, 0x00, 0x14, 5, 0x10, 0x00, 0, 0})[0], 0x60);
  EXPECT_EQ(net.rpdo1.eventTimer, 0x10);
  // The same COB-ID with the top bit clear makes the PDO valid again, so 0x80000206 becomes 0x206.
  EXPECT_EQ(ask({0x23, 0x00, 0x14, 1, 0x06, 0x02, 0, 0})[0], 0x60);
  EXPECT_EQ(net.rpdo1.cobId, 0x206u);
}

// Both test clients take their answers from 0x583, which is 0x580 plus node 3, so one frame must
// raise both counts.
TEST_F(SdoServer, ResponsesToOwnClientsReachEveryClientOnThatCobId) {
  deliver(0x583, {0x43, 0x18, 0x10, 4, 1, 2, 3, 4});
  EXPECT_EQ(net.response1.count, 1);
  EXPECT_EQ(net.response2.count, 1);
  // The capture holds the whole frame, command byte and index included, not just the four value
  // bytes.
  EXPECT_EQ(Bytes(net.response1.data, net.response1.data + 8), (Bytes{0x43, 0x18, 0x10, 4, 1, 2, 3, 4}));
  deliver(0x584, {0x60});  // no client registered
  EXPECT_EQ(net.response1.count, 1);
  deliver(0x000, {0x02, 0});  // stopped: not captured
  deliver(0x583, {0x60});
  EXPECT_EQ(net.response1.count, 1);
}

}  // namespace
