// Memory resynchronisation packets, the backup's frame-timer bands, the network task's yield
// window, the run-time checks and the debug counters.
#include <sstream>

#include "data/vartables.h"
#include "drivers/VornIntrHandler.h"
#include "executive/masterclock.h"
#include "image/board.h"
#include "redundancy/redlayer.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

using Resync = PairRig;

std::uint32_t packetsFor(std::int32_t words) { return static_cast<std::uint32_t>((words + 249) / 250); }

TEST_F(Resync, TheWholeStoreGoesOutAsNumberedPacketsOf250Words) {
  pair(1, 2);
  ASSERT_EQ(InitRedundant(), 0);
  vx::taskDelay(1);
  sent();
  static_cast<void>(RedMemoryUpdateMaster());
  vx::taskDelay(1);
  std::vector<Frame> frames;
  for (const Frame& f : sent())
    if (f.id == 0xAB) frames.push_back(f);
  const std::uint32_t expected = 2 + packetsFor(NUM_mr_r) + packetsFor(NUM_mr_i) + packetsFor(NUM_mr_b) +
                                 packetsFor(2 * NUM_mr_t) + packetsFor(10 * NUM_mr_c);
  ASSERT_EQ(frames.size(), expected);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].payload.size(), 1024u);
    EXPECT_EQ(frames[k].word(3), frames[0].word(3) + k);
  }
  EXPECT_EQ(frames.front().word(0), kResyncStart);
  EXPECT_EQ(frames.back().word(0), kResyncEnd);
  // The strings go 25 to a packet, their first index counting strings.
  for (const Frame& f : frames) {
    if (f.word(0) == kResyncString && f.word(1) == 250) {
      EXPECT_EQ(f.word(2) % 25, 0u);
    }
  }
  EXPECT_EQ(QMDB_OversizePacket, 0u);
  std::printf("resync packets for this application: %u\n", expected);
}

TEST_F(Resync, TheReceiverChecksSequenceClearsOnEachStartAndRefusesBrokenCounts) {
  float keep = mr_r[NUM_mr_r - 1];
  receiveResyncPacket(kResyncReal, 2, 0, 7);  // before any start: no sequence check
  EXPECT_EQ(IncorrectResyncPacketCounter, 0u);
  receiveResyncPacket(kResyncStart, 1, 0, 10);
  receiveResyncPacket(kResyncReal, 3, static_cast<std::uint32_t>(NUM_mr_r) - 1, 12);  // a gap; 2 past the end
  EXPECT_EQ(IncorrectResyncPacketCounter, 1u);
  EXPECT_EQ(BCKP_RCVD_NUM_mr_r, 3u);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &mr_r[NUM_mr_r - 1], 4);
  EXPECT_EQ(bits, 0u) << "the element inside the array was written; the two beyond were cut";

  // A later resynchronisation starts afresh: the earlier gap does not fail it...
  receiveResyncPacket(kResyncStart, 1, 0, 20);
  EXPECT_EQ(IncorrectResyncPacketCounter, 0u);
  EXPECT_EQ(ResyncEndPacketRecieved, 0u);
  // ...a count past the payload is refused and counts against completeness...
  receiveResyncPacket(kResyncInt, 251, 0, 21, 5);
  EXPECT_EQ(IncorrectResyncPacketCounter, 1u);
  EXPECT_EQ(BCKP_RCVD_NUM_mr_i, 0u);
  // ...and a first index near the top of 32 bits does not wrap onto the array.
  mr_i[0] = 42;
  receiveResyncPacket(kResyncInt, 250, 0xFFFFFF00u, 22, 5);
  EXPECT_EQ(mr_i[0], 42);
  receiveResyncPacket(kResyncEnd, 1, 0, 23);
  EXPECT_EQ(ResyncEndPacketRecieved, 1u);
  mr_r[NUM_mr_r - 1] = keep;
}

TEST_F(Resync, AReceivedTextEndsWithinItsFortyBytesWhateverThePacketCarries) {
  if (NUM_mr_c == 0) GTEST_SKIP() << "the application has no texts";
  char keep[kStoreStringBytes];
  std::memcpy(keep, mr_c[0], sizeof keep);
  receiveResyncPacket(kResyncString, 10, 0, 1, 0x41414141u);  // ten words of characters, none of them zero
  // The 39 characters as sent, then the end.
  EXPECT_EQ(std::memchr(mr_c[0], '\0', kStoreStringBytes), &mr_c[0][kStoreStringBytes - 1]);
  std::memcpy(mr_c[0], keep, sizeof keep);
}

// Receive offsets against the expected 160 us: the band each falls in.
TEST_F(Resync, TheBackupsReceiveOffsetFallsInItsBand) {
  struct Case {
    std::int32_t offset;
    int band;  // -1: inside 10 us
  };
  const Case cases[] = {{2600, 3}, {160 + 1001, 0}, {160 + 101, 1}, {160 + 11, 2}, {160 - 101, 4}, {160 - 11, 5}, {165, -1}};
  for (const Case& c : cases) {
    std::memset(VornClockSyncAdjust, 0, sizeof VornClockSyncAdjust);
    ClkSync[1] = vx::QMGetTimer() - static_cast<std::uint32_t>(c.offset);
    wrWord(_ReceivedStatusVals, 4, 0);
    static_cast<void>(VornMFT_ClockSync(0));
    for (int b = 0; b < 6; ++b) EXPECT_EQ(VornClockSyncAdjust[b], b == c.band ? 1u : 0u) << c.offset << " band " << b;
  }
  EXPECT_EQ(static_cast<std::int32_t>(ClkSync[2]), 165);  // within half a tick: not folded
}

TEST_F(Resync, AnOuterBandCorrectsOnItsFifthObservationAndAgainAtOnce) {
  for (int k = 1; k <= 6; ++k) {
    ClkSync[1] = vx::QMGetTimer() - 2600;
    static_cast<void>(VornMFT_ClockSync(0));
    EXPECT_EQ(MFTBiasVal, k >= 5 ? -200 : 0) << "observation " << k;
  }
  ClkSync[1] = vx::QMGetTimer() - 160;
  static_cast<void>(VornMFT_ClockSync(0));
  EXPECT_EQ(MFTBiasVal, 0);
  EXPECT_EQ(VornClockSyncAdjust[3], 0u);
  EXPECT_EQ(DRSystemMftInSync, 1u);
}

// The frame timer counts the 5 ms frame in 0.5 us units; a loaded bias holds it back, and a load
// of 0 withdraws the bias while its frame runs.
TEST_F(Resync, TheFrameTimerCountsTheFrameAndALoadedBiasMovesIt) {
  pair(2, 1);
  vx::taskDelay(5 - static_cast<int>(emu.nowNs() / 1'000'000 % 5) + 1);  // 1 ms into a frame
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedFrameTimer), 2000);
  QMIO_fpgaWrUint16(kRedBias, 150);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedFrameTimer), 2000) << "only a load applies the bias";
  QMIO_fpgaWrUint16(kRedBiasLoad, 1);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedFrameTimer), 1700);
  QMIO_fpgaWrUint16(kRedBiasLoad, 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedFrameTimer), 2000) << "withdrawn";
  QMIO_fpgaWrUint16(kRedBias, static_cast<std::uint16_t>(-150));
  QMIO_fpgaWrUint16(kRedBiasLoad, 1);
  vx::taskDelay(5);
  QMIO_fpgaWrUint16(kRedBiasLoad, 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedFrameTimer), 2300) << "kept once its frame has ended";
}

// A backup whose frames begin 300 us before the syscon's: the syscon's records arrive 300 us late
// against the expected offset, and the biases pull the backup's frames into step with the syscon's.
TEST_F(Resync, TheBackupsFramesArePulledIntoStepWithTheSysconsByTheBias) {
  pair(2, 1);
  hardware->setRoleOwner(1);
  CpuSlot = 14;
  VmeMasterController = 0;
  vx::taskDelay(5 - static_cast<int>(emu.nowNs() / 1'000'000 % 5));  // a clock tick
  constexpr std::uint32_t kSendOffset = 540;  // the syscon's: sent at 840 us, in by 1000 us
  for (int tick = 0; tick < 400; ++tick) {
    VornMFT_ClockStart();
    vx::taskDelay(1);
    wrWord(_ReceivedStatusVals, 4, kSendOffset);
    static_cast<void>(VornMFT_ClockSync(0));
    ExpectSyncMessage = 0;
    vx::taskDelay(4);
  }
  EXPECT_NEAR(static_cast<std::int32_t>(ClkSync[2]), _Adj_DTime, 10);
  EXPECT_GT(DRSystemMftInSync, 0u);
  // At the clock tick the backup's frame now has 300 us to run, as the syscon's has.
  VornMFT_ClockStart();
  EXPECT_NEAR(QMIO_fpgaRdUint16(kRedFrameTimer), 2 * (5000 - 300), 2 * 10);
}

// A yield window that no record ends: counter 1 runs out after the window's 300 or 1000 us, the
// network task gives the record up once, and the next tick does not count it as missed.
TEST_F(Resync, AYieldWindowWithoutARecordEndsAfterItsTimeAndIsCountedOnce) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  RedundantPlatformHost = 1;
  InstallRedundancyLayer();
  CpuIntrHandlerInit();
  ASSERT_EQ(vx::QMCpuRqstConnect(CpuIntrHandler, 0), vx::OK);
  static_cast<void>(vx::QMCpuRqstInit());
  Manage_tNet0Priority = QMOS_CreateProcess(Manage_tNet0Process, 4096, 2, "Manage_tNet0Process", 0);
  ASSERT_NE(Manage_tNet0Priority, 0);
  vx::taskDelay(1);  // its first pass, as at every start
  const vx::TASK_ID net = vx::taskNameToId("tNet0");
  struct Case {
    std::int32_t mode;
    std::int64_t windowUs;
  };
  for (const Case c : {Case{1, 300}, Case{0, 1000}}) {
    VmeMasterController = 1;
    ExpectSyncMessage = 1;
    const std::uint32_t timeouts = QMDB_tNet0TimeoutError;
    QMtNetYieldEnable(c.mode);
    int priority = 0;
    EXPECT_EQ(vx::taskPriorityGet(net, &priority), vx::OK);
    EXPECT_EQ(priority, 5);
    emu.consume((c.windowUs - 5) * 1000);
    EXPECT_EQ(QMDB_tNet0TimeoutError, timeouts) << c.windowUs;
    EXPECT_EQ(ExpectSyncMessage, 1u) << c.windowUs;
    emu.consume(10'000);
    EXPECT_EQ(QMDB_tNet0TimeoutError, timeouts + 1) << c.windowUs;
    EXPECT_EQ(ExpectSyncMessage, 0u) << c.windowUs;
    EXPECT_EQ(vx::taskPriorityGet(net, &priority), vx::OK);
    EXPECT_EQ(priority, 20);
    emu.consume(3'000'000);
    EXPECT_EQ(QMDB_tNet0TimeoutError, timeouts + 1) << c.windowUs << ": once";
    const std::uint32_t missed = QMDB_BackupSyncMissed;
    VornMFT_ClockStart();
    EXPECT_EQ(QMDB_BackupSyncMissed, missed) << "given up, not missed";
  }
  // A record in time ends the window before it runs out.
  ExpectSyncMessage = 1;
  const std::uint32_t timeouts = QMDB_tNet0TimeoutError;
  QMtNetYieldEnable(0);
  emu.consume(500'000);
  wrWord(_ReceivedStatusVals, 0, kStatusTag);
  ReceiveStatusValues(sizeof _ReceivedStatusVals);
  emu.consume(2'000'000);
  EXPECT_EQ(QMDB_tNet0TimeoutError, timeouts);
  static_cast<void>(QMOS_KillProcess(Manage_tNet0Priority));
  Manage_tNet0Priority = 0;
  DisableInterrupts();
}

// A syscon without a backup offers a resync on the pass after 101 counted ones: every 102 passes
// of 5 ms, 510 ms apart.
TEST_F(Resync, TheSysconSearchesForAJoiningBackupEvery102Passes) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
  ASSERT_EQ(InitRedundant(), 0);
  VmeMasterController = 1;
  ApplicationRunning = 1;
  vx::taskDelay(1);
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  const std::int64_t flushed = emu.nowNs();
  vx::taskDelay(1600);
  std::vector<std::int64_t> offers;
  for (const vx::pair::LoggedFrame& f : link.log)
    if (f.fromUnit == 0 && f.exchangeId == 0xA8 && f.atNs >= flushed) offers.push_back(f.atNs - flushed);
  ASSERT_EQ(offers.size(), 3u);
  EXPECT_EQ(offers[1] - offers[0], 510'000'000);
  EXPECT_EQ(offers[2] - offers[1], 510'000'000);
  ApplicationRunning = 0;
  vx::taskDelay(10);
  QMOS_CloseSemaphore(app_inited);
  app_inited = 0;
}

// The backup-values payload by word: stored big-endian behind the network header, read back from
// it and from the partner's copy; a word beyond the payload is refused.
TEST_F(Resync, BackupValuesAreStoredAndReadByPayloadWord) {
  std::memset(_BackupIOValues, 0, sizeof _BackupIOValues);
  EXPECT_EQ(loadBackupDataToBuf(3, 2.5f), 52 + 12);
  EXPECT_EQ(GetLocalDataFromBuf(3), 2.5f);
  EXPECT_EQ(rdWord(_BackupIOValues, 13 + 3), 0x40200000u);
  EXPECT_EQ(loadBackupDataToBufInt(279, -7), 52 + 4 * 279);
  EXPECT_EQ(rdWord(_BackupIOValues, 13 + 279), 0xFFFFFFF9u);
  EXPECT_EQ(loadBackupDataToBuf(280, 1.0f), -1);
  EXPECT_EQ(loadBackupDataToBufInt(-1, 1), -1);
  EXPECT_EQ(GetLocalDataFromBuf(280), 0.0f);

  wrWord(_BackupIOValuesIn, 0, 0x424B5556u);
  wrWord(_BackupIOValuesIn, 279, 0xC0A00000u);  // -5.0
  EXPECT_EQ(GetBackupDataFromBufInt(0), 0x424B5556);
  EXPECT_EQ(GetBackupDataFromBuf(279), -5.0f);
  EXPECT_EQ(GetBackupDataFromBufInt(279), static_cast<std::int32_t>(0xC0A00000u));
  EXPECT_EQ(GetBackupDataFromBuf(280), 0.0f);
  EXPECT_EQ(GetBackupDataFromBufInt(-1), 0);
  std::memset(_BackupIOValuesIn, 0, sizeof _BackupIOValuesIn);
}

TEST_F(Resync, ShowPrintsFourHeadingsAndNineteenLinesAndClearLeavesTheLinkCounters) {
  QMDB_OversizePacket = 3;
  QMDB_SendMessageWait = 5;
  console.clear();
  QMDB_Show();
  std::istringstream lines(console);
  int headings = 0, counters = 0;
  for (std::string line; std::getline(lines, line);) (line.rfind("****", 0) == 0 ? headings : counters) += 1;
  EXPECT_EQ(headings, 4);
  EXPECT_EQ(counters, 19);
  EXPECT_NE(console.find("QMDB_SendMessageWait        = 5\n"), std::string::npos);
  QMDB_Clear();
  EXPECT_EQ(QMDB_SendMessageWait, 0u);
  EXPECT_EQ(QMDB_OversizePacket, 3u);
  QMDB_OversizePacket = 0;
}

}  // namespace
}  // namespace pairtest
