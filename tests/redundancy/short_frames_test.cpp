// Frames shorter than the record their consumer expects. The master consumer copies only the bytes
// a frame carries, so the rest of the receive buffer still holds the frame before it: a receiver
// takes nothing from beyond the length it is given.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "data/vartables.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

using ShortFrames = PairRig;

// The first `payloadBytes` of a payload of big-endian words, as consumer `n` of chassis 1 receives
// it; a frame longer than the words is padded with zeros.
void deliverToConsumer(int n, const std::vector<std::uint32_t>& words, std::size_t payloadBytes) {
  std::vector<std::uint8_t> frame(46 + std::max(payloadBytes, 4 * words.size()), 0);
  std::uint8_t* header = frame.data() + vx::pair::kEthernetHeader;
  header[0] = 13;
  header[1] = 1;
  wrWord(header, 1, kHeaderConstant);
  wrWord(header, 2, ExchID_S[n]);
  for (std::size_t k = 0; k < words.size(); ++k) wrWord(frame.data() + 46, static_cast<int>(k), words[k]);
  frame.resize(46 + payloadBytes);
  ConsumeVornNWFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
}

struct ShortFramesConsumers {
  std::int32_t saved = GlobNumConsumers;
  ShortFramesConsumers() { GlobNumConsumers = RegisterNWConsumers(1); }
  ~ShortFramesConsumers() { GlobNumConsumers = saved; }
};

// A resynchronisation packet applies only the elements it carries whole; one cut short, or lost
// for want of its header, fails the completeness check instead of leaving older words in the store.
TEST_F(ShortFrames, AMemorySyncPacketAppliesOnlyTheWordsItCarries) {
  const ShortFramesConsumers consumers;
  struct Case {
    std::size_t payloadBytes;
    std::int32_t stored[6];  // mr_i[0..5] after the frame
    std::uint32_t elements;  // BCKP_RCVD_NUM_mr_i
    std::uint32_t incorrect;  // IncorrectResyncPacketCounter after the end packet
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0}, 4, 1},       // headers only: lost, the end packet shows the gap
      {15, {0, 0, 0, 0, 0, 0}, 4, 1},      // the sequence number short of its last byte
      {16, {0, 0, 0, 0, 0, 0}, 4, 1},      // the packet header and no word
      {27, {0, 0, 21, 22, 0, 0}, 6, 1},    // the third word short of its last byte
      {32, {0, 0, 21, 22, 23, 24}, 8, 0},  // all four words, nothing more
      {1024, {0, 0, 21, 22, 23, 24}, 8, 0},
  };
  for (const Case& c : cases) {
    deliverToConsumer(11, {kResyncStart, 1, 0, 1}, 1024);
    deliverToConsumer(11, {kResyncInt, 4, 0, 2, 11, 12, 13, 14}, 1024);
    ASSERT_EQ(mr_i[3], 14);
    for (int k = 0; k < 6; ++k) mr_i[k] = 0;
    deliverToConsumer(11, {kResyncInt, 4, 2, 3, 21, 22, 23, 24}, c.payloadBytes);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mr_i[k], c.stored[k]) << c.payloadBytes << " mr_i " << k;
    EXPECT_EQ(BCKP_RCVD_NUM_mr_i, c.elements) << c.payloadBytes;
    deliverToConsumer(11, {kResyncEnd, 1, 0, 4}, 1024);
    EXPECT_EQ(IncorrectResyncPacketCounter, c.incorrect) << c.payloadBytes;
    EXPECT_EQ(ResyncEndPacketRecieved, 1u) << c.payloadBytes;
  }
}

// A status record cut short is not taken: the partner's state stays as the last whole record left
// it and the record counts as missing; once the frame reaches the register words all four are
// cleared for the cross check, and a frame that stops short of them leaves the last whole record's.
TEST_F(ShortFrames, AShortStatusRecordIsNotTaken) {
  const ShortFramesConsumers consumers;
  std::vector<std::uint32_t> earlier(30, 0), later(30, 0);
  const std::uint32_t firstWords[] = {kStatusTag, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0x11, 0x12, 0x13, 0x14};
  const std::uint32_t secondWords[] = {kStatusTag, 1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x22, 0x23, 0x24};
  std::copy(std::begin(firstWords), std::end(firstWords), earlier.begin());
  std::copy(std::begin(secondWords), std::end(secondWords), later.begin());
  struct Case {
    std::size_t payloadBytes;
    bool taken;
    std::uint32_t health, control;  // words 11 and 13 of the received record after the frame
  };
  const Case cases[] = {
      {0, false, 0x11, 0x13},    // headers only
      {31, false, 0x11, 0x13},   // the pairing word short of its last byte
      {52, false, 0, 0},         // the health and DIP words, not the control word
      {119, false, 0, 0},        // one byte short
      {120, true, 0x21, 0x23},   // the whole record
  };
  VmeMasterController = 0;
  ApplicationRunning = 1;
  for (const Case& c : cases) {
    earlier[1] = earlier[2] = later[1] + 1;  // every whole record a fresh one
    later[1] = later[2] = earlier[1] + 1;
    deliverToConsumer(0, earlier, 120);
    ASSERT_EQ(BackupCpuStatus, -1);
    ExpectSyncMessage = 1;
    const std::uint32_t unexpected = QMDB_ExpectSyncError;
    deliverToConsumer(0, later, c.payloadBytes);
    EXPECT_EQ(ExpectSyncMessage, c.taken ? 0u : 1u) << c.payloadBytes;
    EXPECT_EQ(BackupCpuStatus, c.taken ? 0 : -1) << c.payloadBytes;
    EXPECT_EQ(rdWord(_ReceivedStatusVals, 11), c.health) << c.payloadBytes;
    EXPECT_EQ(rdWord(_ReceivedStatusVals, 13), c.control) << c.payloadBytes;
    EXPECT_EQ(QMDB_ExpectSyncError, unexpected) << c.payloadBytes;
    BackupCpuStatus = -1;
  }
}

// A latched-list packet too short for its header carries no list: it is refused once, not judged
// by the header of the packet before it.
TEST_F(ShortFrames, ALatchedListPacketShortOfItsHeaderIsRefusedOnce) {
  const ShortFramesConsumers consumers;
  const std::size_t lengths[] = {0, 7, 15};
  VmeMasterController = 0;
  for (const std::size_t payloadBytes : lengths) {
    deliverToConsumer(7, {301, 5, 1, 0}, 16);
    const std::uint32_t errors = QMDB_LatchAE_Error;
    deliverToConsumer(7, {1, 0, 2, 0}, payloadBytes);
    EXPECT_EQ(QMDB_LatchAE_Error, errors + 1) << payloadBytes;
  }
}

}  // namespace
}  // namespace pairtest
