// A pair starting together: this controller elects, runs the failover test and the compatibility
// handshake against a partner scripted here, which plays the other chassis on the link and its
// side of the pair hardware.
#include "data/vartables.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

struct PairStart : PairRig {
  // The partner's compatibility record: what this controller sent, with the partner's own words.
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(1200, 0);
  std::vector<Frame> frames;  // everything this controller sent, in order

  void take() {
    for (Frame& f : sent()) frames.push_back(std::move(f));
  }
  // The newest compatibility record of this controller, or null.
  const Frame* latestRecord() const {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      if (it->id == (CpuSlot == 1 ? 0xA8u : 0x76u) && it->payload.size() >= 1200) return &*it;
    return nullptr;
  }
  // Polls every 10 ms until this controller's record has `value` in `word`, sending the partner's.
  bool awaitWord(int word, std::uint32_t value, int polls = 5000) {
    for (int k = 0; k < polls; ++k) {
      take();
      const Frame* r = latestRecord();
      if (r != nullptr && r->word(word) == value) {
        // The same platform, operating software and application as this controller.
        std::copy(r->payload.begin() + 40, r->payload.begin() + 46 * 4, record.begin() + 40);
        return true;
      }
      partnerSends(8, record);
      vx::taskDelay(10);  // kernel ticks are milliseconds
    }
    return false;
  }
  bool awaitOwner(int unit, int polls) {
    for (int k = 0; k < polls; ++k) {
      if (hardware->roleOwner() == unit) return true;
      vx::taskDelay(20);
    }
    return false;
  }
};

TEST_F(PairStart, ThePrimaryElectsItselfSysconPassesThePingPongAndResynchronisesTheBackup) {
  pair(1, 2);
  hardware->setRoleOwner(1);  // the secondary came up first
  ASSERT_EQ(InitRedundant(), 0);
  bool partnerDone = false;
  emu.spawn("partner", 30, [&] {
    ASSERT_TRUE(awaitWord(0, kSysconHello));
    wrWord(record.data(), 0, kBackupHello);
    ASSERT_TRUE(awaitWord(1, kSysconStep));
    wrWord(record.data(), 1, kBackupStep);
    partnerSends(8, record);
    hardware->requestRelease(1);  // the secondary sheds the role
    for (int cycle = 0; cycle < 3; ++cycle) {
      ASSERT_TRUE(awaitOwner(1, 100)) << "cycle " << cycle;
      vx::taskDelay(300);
      hardware->requestRelease(1);
    }
    ASSERT_TRUE(awaitWord(3, kCompatibleWord));
    partnerDone = true;
  });
  EXPECT_EQ(SyncRedundant(), 0);
  vx::taskDelay(50);
  ASSERT_TRUE(partnerDone);
  take();

  const std::vector<std::string> texts = reports();
  EXPECT_TRUE(has(texts, "CPU: SysCon  -  Status: OK"));
  EXPECT_TRUE(has(texts, "CPU: SysCon  -  Status: ** Backup Ready **!"));
  EXPECT_EQ(VmeMasterController, 1u);
  EXPECT_EQ(BackupCpuStatus, 0);
  EXPECT_EQ(DR_DiagnosticFault, 0u);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(DiagnosticTest[k], 0) << k;
  EXPECT_EQ(hardware->roleOwner(), 0);

  // The resynchronisation on the link: every packet a 1076-byte frame of producer 11, in sequence.
  std::uint32_t packets = 0;
  std::uint32_t lastSequence = 0;
  for (const vx::pair::LoggedFrame& f : link.log) {
    if (f.fromUnit != 0 || f.exchangeId != 0xAB) continue;
    EXPECT_EQ(f.length, 1076);
    if (packets > 0) {
      EXPECT_EQ(f.sequence, static_cast<std::uint16_t>(lastSequence + 1));
    }
    lastSequence = f.sequence;
    ++packets;
  }
  auto perArray = [](std::int32_t words) { return static_cast<std::uint32_t>((words + 249) / 250); };
  EXPECT_EQ(packets, 1 + 2 + perArray(NUM_mr_r) + perArray(NUM_mr_i) + perArray(NUM_mr_b) + perArray(2 * NUM_mr_t) +
                         perArray(10 * NUM_mr_c))
      << "one sent at creation, then start, arrays and end";
  const Frame* verdict = latestRecord();
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->word(4), 1u) << "the same application on both";
  for (const vx::pair::LoggedFrame& f : link.log) {
    if (f.fromUnit == 0 && f.exchangeId == 0xA8) {
      EXPECT_EQ(f.length, 1268);
    }
  }
}

TEST_F(PairStart, TheSecondaryShedsTheRoleAndReportsBackupReadyAfterACompleteCopy) {
  pair(2, 1);
  hardware->setRoleOwner(0);
  ASSERT_EQ(InitRedundant(), 0);
  ASSERT_EQ(CpuSlot, 14u);
  bool partnerDone = false;
  emu.spawn("partner", 30, [&] {
    wrWord(record.data(), 0, kSysconHello);
    ASSERT_TRUE(awaitWord(0, kBackupHello));
    wrWord(record.data(), 1, kSysconStep);
    ASSERT_TRUE(awaitWord(1, kBackupStep));
    ASSERT_TRUE(awaitOwner(1, 100)) << "the secondary released the role";
    for (int cycle = 0; cycle < 3; ++cycle) {
      vx::taskDelay(100);
      hardware->requestRelease(1);
      ASSERT_TRUE(awaitOwner(1, 200)) << "cycle " << cycle;
    }
    // The memory copy: start, one packet of reals, end; then the verdict.
    std::vector<std::uint8_t> packet(1024, 0);
    const std::uint32_t tags[] = {kResyncStart, kResyncReal, kResyncEnd};
    for (std::uint32_t k = 0; k < 3; ++k) {
      wrWord(packet.data(), 0, tags[k]);
      wrWord(packet.data(), 1, k == 1 ? 2 : 1);
      wrWord(packet.data(), 2, 0);
      wrWord(packet.data(), 3, 500 + k);
      wrWord(packet.data(), 4, 0x40490FDB);  // pi
      wrWord(packet.data(), 5, 0x3F800000);
      partnerSends(11, packet);
    }
    wrWord(record.data(), 4, 1);
    wrWord(record.data(), 3, kCompatibleWord);
    partnerSends(8, record);
    partnerDone = true;
  });
  EXPECT_EQ(SyncRedundant(), 0);
  ASSERT_TRUE(partnerDone);
  const std::vector<std::string> texts = reports();
  EXPECT_TRUE(has(texts, "CPU: Backup  -  Status: OK"));
  EXPECT_TRUE(has(texts, "CPU: Backup  -  Status: ** Backup Ready **!"));
  EXPECT_EQ(VmeMasterController, 0u);
  EXPECT_EQ(TempBackupCpuStatus, 0);
  EXPECT_EQ(mr_r[0], 3.14159274f);
  EXPECT_EQ(mr_r[1], 1.0f);
  EXPECT_EQ(BCKP_RCVD_NUM_mr_r, 2u);
  EXPECT_EQ(hardware->roleOwner(), 1);
}

// The primary's hand-over can come before the secondary's failover test pulses its control
// register, the refusal the election set still standing there: the secondary holds the role until
// its own hand-back, 300 ms after it saw the role, in each of the three cycles.
TEST_F(PairStart, TheSecondaryKeepsAHandOverThatCameBeforeItsTestsPulse) {
  pair(2, 1);
  hardware->setRoleOwner(1);
  CpuSlot = 14;
  QMIO_fpgaWrUint16(kRedControl, static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kRedControl) | 0x0001));
  int handedBack = 0;
  emu.spawn("primary", 30, [&] {
    for (int cycle = 0; cycle < 3; ++cycle) {
      vx::taskDelay(cycle == 0 ? 50 : 500);  // the pulse falls 100 ms into the test
      hardware->requestRelease(1);
      ASSERT_EQ(hardware->roleOwner(), 0) << cycle;
      vx::taskDelay(250);
      ASSERT_EQ(hardware->roleOwner(), 0) << "handed back before its time in cycle " << cycle;
      ASSERT_TRUE(awaitOwner(1, 201)) << cycle;
      ++handedBack;
    }
  });
  EXPECT_EQ(PingPongDiagnostic(), 0);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(DiagnosticTest[k], 0) << k;
  vx::taskDelay(50);
  EXPECT_EQ(handedBack, 3);
  EXPECT_EQ(hardware->roleOwner(), 1);
}

}  // namespace
}  // namespace pairtest
