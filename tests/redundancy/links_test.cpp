// The inter-controller links: what each producer puts on interface 3, and how the master consumer
// hands the partner's frames to its records.
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

using Links = PairRig;

TEST_F(Links, EachChassisSendsItsBuffersOnceAtCreationWithItsOwnIdsAndGroup) {
  struct Case {
    std::uint32_t dip;
    std::uint32_t firstId;
    int group;
  };
  for (const Case c : {Case{1, 0xA0, 2}, Case{2, 0x6E, 1}}) {
    pair(c.dip, c.dip == 1 ? 2 : 1);
    link.log.clear();
    ASSERT_EQ(InitRedundant(), 0);
    vx::taskDelay(1);
    // The producers that have a size send at once: status, compatibility, messages, backup values,
    // memory resynchronisation.
    std::vector<std::pair<std::uint32_t, int>> seen;
    for (const auto& f : link.log) {
      EXPECT_EQ(f.group, c.group);
      seen.emplace_back(f.exchangeId, f.length);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, int>>{{c.firstId, 172},
                                                                 {c.firstId + 8, 1268},
                                                                 {c.firstId + 9, 1108},
                                                                 {c.firstId + 10, 1172},
                                                                 {c.firstId + 11, 1076}}))
        << "dip " << c.dip;
    EXPECT_EQ(CpuSlot, c.dip == 1 ? 1u : 14u);
    EXPECT_EQ(QMIO_fpgaRdUint16(kRedControl) & 0x0002, 0x0002);
    sent();
    static_cast<void>(EndRedundant());
  }
}

TEST_F(Links, ASecondGiveSendsAgainWithTheNextSequenceAndTheCompatibilityRecordIsCutAtItsConsumer) {
  pair(1, 2);
  ASSERT_EQ(InitRedundant(), 0);
  vx::taskDelay(1);
  sent();
  static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
  static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
  vx::taskDelay(1);
  const std::vector<Frame> frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].sequence, 2);
  EXPECT_EQ(frames[1].sequence, 3);
  EXPECT_EQ(frames[0].payload.size(), 1268u - kNetHeader);

  // The partner's compatibility record arrives as one 1268-byte frame: its first 1200 bytes are kept.
  std::vector<std::uint8_t> record(1216, 0);
  wrWord(record.data(), 0, 0xCAFE);
  wrWord(record.data(), 299, 0xBEEF);
  partnerSends(8, record);
  vx::taskDelay(1);
  EXPECT_EQ(rdWord(_VornRedCompatibleOtherArray, 0), 0xCAFEu);
  EXPECT_EQ(rdWord(_VornRedCompatibleOtherArray, 299), 0xBEEFu);
  EXPECT_EQ(QMDB_MasterConLimiter, 1u);
  EXPECT_EQ(VornNWConsumerMasterPtr[8].sequence, partnerSequence);
}

// What the producers send as they are made again after a stop carries nothing of the run before:
// the partner, which may run the system since, would apply the last message packet again (an old
// value set back, a count counted twice) and write the last store packet's words into its store.
TEST_F(Links, ARestartSendsNoMessageOrStorePacketOfTheRunBefore) {
  pair(1, 2);
  ASSERT_EQ(InitRedundant(), 0);
  vx::taskDelay(1);
  RedundantCpusExpected = 1;
  BackupCpuStatus = 0;
  ASSERT_EQ(SendVornRedMessage(0x9000, 0, 10, 0), 1u);
  EmptySendVornRedMessage();
  static_cast<void>(RedMemorySendBuffer(kResyncReal, mr_r, 1));
  vx::taskDelay(1);
  BackupCpuStatus = -1;
  static_cast<void>(EndRedundant());
  // The packets' first words, as the run before sent them last and as the new links send them.
  auto firstWords = [this] {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Frame& f : sent())
      if (f.id == 0xA9 || f.id == 0xAB) out.emplace_back(f.id, f.word(0));
    return out;
  };
  EXPECT_EQ(firstWords(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                              {0xA9, 0}, {0xAB, 0}, {0xA9, 1}, {0xAB, kResyncReal}}));
  ASSERT_EQ(InitRedundant(), 0);
  vx::taskDelay(1);
  EXPECT_EQ(firstWords(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0xA9, 0}, {0xAB, 0}}))
      << "a message count of 0 and no store tag apply nothing";
  static_cast<void>(EndRedundant());
}

TEST_F(Links, ConsumerNumbersAndTheRateGroupPacketWriter) {
  const std::uint32_t id = 0x55;
  EXPECT_EQ(CreateVornNWConsumer(13, &id, 4, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(CreateVornNWConsumer(14, &id, 4, nullptr, 0, 0, nullptr), -1);

  std::vector<std::uint32_t> words(301);
  for (std::uint32_t k = 0; k < words.size(); ++k) words[k] = k + 1;
  std::vector<std::uint8_t> buffer(2 * kFrameStride, 0);
  const std::uint32_t before = QMIO_RGStateWD[9];
  EXPECT_EQ(QMIO_EthCommWrite(words.data(), 1204, 9, buffer.data(), 0), 0);
  EXPECT_EQ(rdWord(buffer.data(), 0), 300u);
  EXPECT_EQ(rdWord(buffer.data(), 1), 0u);
  EXPECT_EQ(rdWord(buffer.data() + kFrameStride, 0), 1u);
  EXPECT_EQ(rdWord(buffer.data() + kFrameStride, 1), 300u);
  EXPECT_EQ(rdWord(buffer.data() + kFrameStride, 4), 301u);
  EXPECT_EQ(QMIO_RGStateWD[9], before + 2);
}

// A unit whose application is stopped takes none of its partner's frames: the link keeps the newest
// and the memory stays bounded, however long the partner goes on sending.
TEST_F(Links, FramesNobodyTakesKeepTheNewestInARingOfTheirOwnSize) {
  pair(1, 2);
  constexpr int kSent = 10'000;
  for (int i = 0; i < kSent; ++i) partnerSends(0, std::vector<std::uint8_t>(16, 0));
  std::vector<std::uint16_t> taken;
  std::uint8_t buffer[vx::pair::kMaxReceive];
  for (std::int32_t n; (n = QMRecvRawBuff(3, 0, buffer)) > 0;)
    taken.push_back(decode(std::vector<std::uint8_t>(buffer, buffer + n)).sequence);
  ASSERT_EQ(taken.size(), vx::pair::kReceiveRing);
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i], static_cast<std::uint16_t>(kSent - vx::pair::kReceiveRing + 1 + i)) << i;
  // Nothing more waits: a receiver that asks again waits out its time-out rather than waking for
  // frames that were given up.
  const std::uint32_t asked = vx::tickGet();
  EXPECT_LE(QMRecvRawBuff(3, 2, buffer), 0);
  EXPECT_GE(vx::tickGet() - asked, 2u);
}

}  // namespace
}  // namespace pairtest
