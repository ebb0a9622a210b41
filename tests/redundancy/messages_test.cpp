// System messages to the partner: the ring on the system controller, the packet, and how the
// partner applies it, with the safe forms of the clock, correction and time messages.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "data/vartables.h"
#include "platform/calendar.h"
#include "platform/timeofday.h"
#include "redundancy/VornRed_init.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

using Messages = PairRig;

// The first `payloadBytes` of a packet of messages, as consumer 9 of chassis 1 receives them.
std::vector<std::uint8_t> messagePacketFrame(const std::vector<SysMessage>& messages, std::size_t payloadBytes) {
  std::vector<std::uint8_t> frame(46 + sizeof _VornSendMessageIn, 0);
  std::uint8_t* header = frame.data() + vx::pair::kEthernetHeader;
  header[0] = 13;
  header[1] = 1;
  wrWord(header, 1, kHeaderConstant);
  wrWord(header, 2, ExchID_S[9]);
  std::uint8_t* packet = frame.data() + 46;
  wrWord(packet, 0, static_cast<std::uint32_t>(messages.size()));
  for (std::size_t k = 0; k < messages.size(); ++k) {
    std::uint8_t* at = packet + 8 + 16 * k;
    wrWord(at, 0, messages[k].type);
    wrWord(at, 1, messages[k].index);
    wrWord(at, 2, messages[k].value);
    wrWord(at, 3, messages[k].extra);
  }
  frame.resize(46 + payloadBytes);
  return frame;
}

TEST_F(Messages, SixtyThreeWaitTheSixtyFourthSenderWaitsUntilAPassEmptiesTheRing) {
  EXPECT_EQ(SendVornRedMessage(0x9000, 1, 2, 0), 1u);
  EXPECT_EQ(RedQueueHead, 0u) << "nothing queued without a partner in service";

  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  for (std::uint32_t k = 0; k < 63; ++k) ASSERT_EQ(SendVornRedMessage(0x9000, k, k, 0), 1u);
  bool taken = false;
  emu.spawn("sender", 50, [&] { taken = SendVornRedMessage(0x9000, 63, 63, 0) == 1; });
  vx::taskDelay(30);  // kernel ticks are milliseconds
  EXPECT_FALSE(taken);
  EXPECT_EQ(QMDB_SendMessageWait, 4u);  // at 0, 10, 20 and 30 ms

  EmptySendVornRedMessage();
  EXPECT_EQ(rdWord(_VornSendMessage + kNetHeader, 0), 63u);
  EXPECT_EQ(QMDB_SendMsgMax, 63u);
  vx::taskDelay(15);
  EXPECT_TRUE(taken);
  EXPECT_EQ(RedQueueHead, 0u);  // the 64th went into slot 63
  EXPECT_EQ(qBuf[63].index, 63u);
}

// Out of service, the controller no longer empties the ring: a waiting sender leaves as one that
// finds no backup in service, and the waiting messages stay as they were.
TEST_F(Messages, TheSixtyFourthSenderLeavesWhenTheBackupLeavesServiceMeanwhile) {
  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  for (std::uint32_t k = 0; k < 63; ++k) ASSERT_EQ(SendVornRedMessage(0x9000, k, k, 0), 1u);
  bool taken = false;
  emu.spawn("sender", 50, [&] { taken = SendVornRedMessage(0x9000, 63, 63, 0) == 1; });
  vx::taskDelay(5);
  ASSERT_FALSE(taken);
  BackupCpuStatus = -1;
  vx::taskDelay(15);
  EXPECT_TRUE(taken);
  EXPECT_EQ(RedQueueHead, 63u);
  EXPECT_EQ(RedQueueTail, 0u);
  EXPECT_EQ(qBuf[62].index, 62u);
}

// Messages the partner must apply together wait until all fit, so that no packet carries only the
// first of them; more than the ring ever holds are refused rather than waited for.
TEST_F(Messages, MessagesSentTogetherWaitForRoomForAllAndLeaveInOnePacket) {
  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  for (std::uint32_t k = 0; k < 62; ++k) ASSERT_EQ(SendVornRedMessage(0x9000, k, k, 0), 1u);
  const SysMessage together[3] = {{0x9002, 7, 1, 0}, {0x7710, 0x1223, 7, 0}, {0x9000, 9, 9, 0}};
  bool taken = false;
  emu.spawn("sender", 50, [&] { taken = SendVornRedMessages(together, 3) == 1; });
  vx::taskDelay(15);
  EXPECT_FALSE(taken);
  EXPECT_EQ(RedQueueHead, 62u) << "one slot was free, and none of the three took it";

  EmptySendVornRedMessage();
  EXPECT_EQ(rdWord(_VornSendMessage + kNetHeader, 0), 62u);
  vx::taskDelay(15);
  EXPECT_TRUE(taken);
  EmptySendVornRedMessage();
  ASSERT_EQ(rdWord(_VornSendMessage + kNetHeader, 0), 3u);
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::uint8_t* at = _VornSendMessage + kNetHeader + 8 + 16 * k;
    EXPECT_EQ(rdWord(at, 0), together[k].type);
    EXPECT_EQ(rdWord(at, 1), together[k].index);
  }

  const std::vector<SysMessage> tooMany(kRingSlots, SysMessage{0x9000, 0, 0, 0});
  EXPECT_EQ(SendVornRedMessages(tooMany.data(), kRingSlots), 0u);
  EXPECT_EQ(RedQueueHead, RedQueueTail);
}

TEST_F(Messages, APacketOfSixtyFiveIsRefusedWholeAndSixtyFourAreApplied) {
  std::vector<SysMessage> ones(64);
  for (std::uint32_t k = 0; k < 64; ++k) ones[k] = {0x9000, k % 4, 100 + k, 0};
  for (int k = 0; k < 4; ++k) mr_i[k] = 0;
  receiveMessages(65, ones);
  EXPECT_EQ(QMDB_RedMessageReceiveError, 1u);
  EXPECT_EQ(mr_i[0], 0);
  receiveMessages(64, ones);
  EXPECT_EQ(mr_i[0], 160);  // the last write to element 0 was message 60
  EXPECT_EQ(mr_i[3], 163);
  EXPECT_EQ(QMDB_RedMessageReceiveError, 1u);
}

TEST_F(Messages, RefusalsRecordTheirCodeAndTheRestOfThePacketGoesOn) {
  struct Case {
    SysMessage m;
    std::uint32_t code, value;
  };
  const auto nb = static_cast<std::uint32_t>(NUM_mr_b);
  const Case cases[] = {
      {{0x2201, static_cast<std::uint32_t>(NUM_mr_i), 0, 0}, 33, static_cast<std::uint32_t>(NUM_mr_i)},
      {{0x2208, 1, 0x00070001, 9}, 35, 9},
      {{0x2211, 7, 0, 0}, 34, 7},
      {{0x7710, 0x1223, nb, 0}, 46, nb},
      {{0x9006, 5, 0, 0}, 50, 5},
      {{0x9007, static_cast<std::uint32_t>(NUM_mr_c), 0, 0}, 39, static_cast<std::uint32_t>(NUM_mr_c)},
      {{0x9005, static_cast<std::uint32_t>(NUM_mr_t), 0, 0}, 40, static_cast<std::uint32_t>(NUM_mr_t)},
  };
  for (const Case& c : cases) {
    mr_r[3] = 0;
    receiveMessages(2, {c.m, {0x9001, 3, 0x3F800000, 0}});
    EXPECT_EQ(_LogRedErrorNum1, c.code) << std::hex << c.m.type;
    EXPECT_EQ(_LogRedErrorNum2, c.value) << std::hex << c.m.type;
    EXPECT_EQ(mr_r[3], 1.0f) << std::hex << c.m.type;
  }
  EXPECT_EQ(QMDB_LogRedErrorNum, 7u);
}

// A mirrored count goes on from the largest count to the smallest, as the syscon's own does.
TEST_F(Messages, AMirroredCountWrapsAtItsLargestValue) {
  mr_i[1] = std::numeric_limits<std::int32_t>::max();
  mr_i[2] = -1;
  receiveMessages(2, {{0x2201, 1, 0, 0}, {0x2201, 2, 0, 0}});
  EXPECT_EQ(mr_i[1], std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(mr_i[2], 0);
}

TEST_F(Messages, StringPiecesAndTheLastPieceKeepsTwoCharacters) {
  std::memset(mr_c[0], 'x', sizeof mr_c[0]);
  receiveMessages(2, {{0x9007, 0, 0x41424344, 0x45464748}, {0x900B, 0, 0x31323334, 0x41424344}});
  EXPECT_EQ(std::string(mr_c[0], 8), "ABCDEFGH");
  EXPECT_EQ(std::string(mr_c[0] + 32, 6), "1234AB");
  EXPECT_EQ(mr_c[0][38], 0);
  EXPECT_EQ(mr_c[0][39], 0);
}

// A time write keeps its whole microsecond word, and its log entry is not disturbed by it.
TEST_F(Messages, ATimeWriteCarriesItsWholeMicrosecondsBesideAnIntactLogEntry) {
  const std::uint32_t usec = 987654;
  mr_t[1] = {0, 0};
  receiveMessages(1, {{0x9005, RedTimeIndexWord(1, usec), 77, RedTimeExtraWord(2, usec)}});
  EXPECT_EQ(mr_t[1].sec, 77u);
  EXPECT_EQ(mr_t[1].usec, usec);
  EXPECT_EQ((RedTimeExtraWord(2, usec) >> 12) & 0x7FFF, 2u);
  EXPECT_EQ(QMDB_LogRedErrorNum, 0u);
}

// Only a date followed by a valid time sets the clock; a record with a field out of range is not
// handed to the clock.
TEST_F(Messages, ThePartnerClockIsSetOnlyFromADateAndAValidTime) {
  CalendarTime before{};
  get_time(&before);
  receiveMessages(1, {{0x8811, 10, 11, 12}});
  receiveMessages(2, {{0x8800, 2031, 13, 40}, {0x8811, 10, 11, 12}});  // month 13
  receiveMessages(2, {{0x8800, 2031, 2, 30}, {0x8811, 10, 11, 12}});   // 30 February
  receiveMessages(2, {{0x8800, 2031, 5, 6}, {0x8811, 25, 11, 12}});    // hour 25
  CalendarTime now{};
  get_time(&now);
  EXPECT_EQ(now.year, before.year);
  receiveMessages(2, {{0x8800, 2031, 5, 6}, {0x8811, 10, 11, 12}});
  get_time(&now);
  EXPECT_EQ(now.year, 2031);
  EXPECT_EQ(now.month, 5);
  EXPECT_EQ(now.day, 6);
  EXPECT_EQ(now.hour, 10);
}

TEST_F(Messages, ACorrectionPointIsWrittenOnlyThroughAValidTable) {
  receiveMessages(1, {{0x9004, 0, 0x00010000, 0x3F800000}});  // the system's record holds no table
  float points[6] = {};
  std::int32_t count = 2;
  act_corr_tabs[0] = {points, &count};
  receiveMessages(2, {{0x9004, 0, 0x00020001, 0x40000000}, {0x9004, 0, 0x00010005, 0x40000000}});
  EXPECT_EQ(points[4], 2.0f);  // point 1, second value
  EXPECT_EQ(points[3], 0.0f);
  receiveMessages(1, {{0x9004, 0, 0x00000000, 0x40400000}});
  EXPECT_EQ(count, 3);
  receiveMessages(1, {{0x9004, 0, 0x00000000, 0x7FC00000}});  // a count that is no number
  EXPECT_EQ(count, std::numeric_limits<std::int32_t>::min());
  act_corr_tabs[0] = {nullptr, nullptr};
}

// The partner may mirror a real that is no number into a tunable: the backup's range check takes
// it as out of range, not as within.
TEST_F(Messages, ATunableMirroredAsNoNumberIsOutOfItsRange) {
  ASSERT_GT(_numEEATUNE, 0);
  // Every tunable within its range for the test, and back as it was however the test ends.
  struct Kept {
    std::vector<float> values;
    Kept() {
      for (std::int32_t k = 0; k < _numEEATUNE; ++k) {
        values.push_back(*_an_tune[k].value);
        *_an_tune[k].value = _an_tune[k].minimum;
      }
    }
    ~Kept() {
      for (std::int32_t k = 0; k < _numEEATUNE; ++k) *_an_tune[k].value = values[static_cast<std::size_t>(k)];
    }
  } kept;
  std::int32_t direction = 0;
  ASSERT_EQ(VerifyRealTunableRange(&direction), 0);
  float* value = _an_tune[0].value;
  receiveMessages(1, {{0x9001, static_cast<std::uint32_t>(value - mr_r), 0x7FC00000, 0}});
  ASSERT_TRUE(std::isnan(*value));
  EXPECT_EQ(VerifyRealTunableRange(&direction), -1);
  EXPECT_EQ(direction, 1);
}

// The receive buffer still holds the previous packet past the bytes of a frame: a frame that
// brings no packet, or only part of one, applies only the messages it carries whole.
TEST_F(Messages, AShortFrameAppliesOnlyTheMessagesItCarriesWhole) {
  const std::int32_t consumers = GlobNumConsumers;
  GlobNumConsumers = RegisterNWConsumers(1);
  struct Case {
    std::size_t payloadBytes;
    std::int32_t counted, second, fourth;  // mr_i[1], mr_i[2], mr_i[4] after the frame
  };
  const Case cases[] = {
      {0, 0, 0, 0},       // headers only
      {4, 0, 0, 0},       // the count and no message
      {39, 0, 0, 40},     // the second message short of its last byte
      {40, 0, 20, 40},    // both messages, nothing more
      {1056, 0, 20, 40},  // the full packet
  };
  for (const Case& c : cases) {
    const auto earlier = messagePacketFrame({{0x2201, 1, 0, 0}, {0x9000, 2, 5, 0}, {0x9000, 3, 6, 0}}, 1056);
    ConsumeVornNWFrame(earlier.data(), static_cast<std::int32_t>(earlier.size()));
    EXPECT_EQ(mr_i[2], 5);
    for (int k = 1; k <= 4; ++k) mr_i[k] = 0;
    const auto frame = messagePacketFrame({{0x9000, 4, 40, 0}, {0x9000, 2, 20, 0}}, c.payloadBytes);
    ConsumeVornNWFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    EXPECT_EQ(mr_i[1], c.counted) << c.payloadBytes;
    EXPECT_EQ(mr_i[2], c.second) << c.payloadBytes;
    EXPECT_EQ(mr_i[3], 0) << c.payloadBytes;
    EXPECT_EQ(mr_i[4], c.fourth) << c.payloadBytes;
  }
  EXPECT_EQ(QMDB_RedMessageReceiveError, 0u);
  GlobNumConsumers = consumers;
}

}  // namespace
}  // namespace pairtest
