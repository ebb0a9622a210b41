// The checks of a running pair, fed the partner's status words as the status send takes them.
#include "drivers/VornIntrHandler.h"
#include "drivers/driverlink.h"
#include "image/board.h"
#include "redundancy/redlayer.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

using Diag = PairRig;

// The partner's words of a record that agrees with this primary syscon: both healthy, DIP 2,
// partner not syscon.
constexpr std::uint32_t kHealth = 3, kPartnerDip = 2, kPartnerControl = 0x0002;

TEST_F(Diag, TheSixteenthCheckWithoutARecordDeclaresTheLossAndTheEstablishedSysconRunsOn) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  CpuSlot = 1;
  VmeMasterController = 1;
  BackupCpuStatus = 0;
  ApplicationRunning = 1;
  for (int k = 0; k < 6; ++k) static_cast<void>(RealTimeDRChecks(kHealth, kPartnerDip, kPartnerControl));
  ASSERT_EQ(DRCommsWorking, 1u);
  ASSERT_EQ(DRDiagStartGood, 0u) << "the health verdict needs 32 agreeing checks";
  for (int k = 0; k < 40; ++k) static_cast<void>(RealTimeDRChecks(kHealth, kPartnerDip, kPartnerControl));
  ASSERT_EQ(DRDiagStartGood, 1u);
  reports();
  for (int k = 1; k <= 15; ++k) static_cast<void>(RealTimeDRChecks(0, 0, 0));
  EXPECT_EQ(DRCommsWorking, 1u);
  static_cast<void>(RealTimeDRChecks(0, 0, 0));
  EXPECT_EQ(DRCommsWorking, 0u);
  EXPECT_EQ(BackupCpuStatus, -1);
  EXPECT_EQ(reports(), std::vector<std::string>{" ** DR units are not communicating! **"});
  EXPECT_EQ(ApplicationRunning, 1u);
  EXPECT_EQ(QMDB_RedundantFlt3[0], 1);
  EXPECT_EQ(QMDB_RedundantFlt3[2], 16);
  std::uint32_t out[7];
  GetDiagnosticStatus(out);
  EXPECT_EQ(out[2], 1u);
}

// A system controller that runs for years without its partner: its count stops at the top of the
// range rather than starting low again.
TEST_F(Diag, TheSysconCountWithoutARecordStopsAtTheTopOfItsRange) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  CpuSlot = 1;
  VmeMasterController = 1;
  ASSERT_EQ(TestSysCon(), 1);
  IamSysconCnt = 0xFFFFFFFEu;
  for (int k = 0; k < 3; ++k) static_cast<void>(RealTimeDRChecks(0, 0, 0));
  EXPECT_EQ(IamSysconCnt, 0xFFFFFFFFu);
}

TEST_F(Diag, ABackupThatLosesTheLinkShutsItselfDown) {
  pair(2, 1);
  hardware->setRoleOwner(1);
  CpuSlot = 14;
  VmeMasterController = 0;
  BackupCpuStatus = 0;
  ApplicationRunning = 1;
  DRDiagStartGood = 1;
  for (int k = 0; k < 16; ++k) static_cast<void>(RealTimeDRChecks(0, 0, 0));
  const std::vector<std::string> texts = reports();
  EXPECT_TRUE(has(texts, "Shutting down Backup CPU, check DR port 4 comms cable!"));
  EXPECT_TRUE(has(texts, "Application is NOT running"));
  EXPECT_EQ(CurrentAppState, 18u);
  EXPECT_EQ(ApplicationRunning, 0u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedService), 2);
}

TEST_F(Diag, DipSwitchesBothPrimaryRaiseTheAlarmAndItClearsWhenTheyAreRight) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  ApplicationRunning = 1;
  for (int k = 0; k < 5; ++k) static_cast<void>(RealTimeDRChecks(kHealth, kPartnerDip, kPartnerControl));
  reports();
  for (int k = 0; k < 3; ++k) static_cast<void>(RealTimeDRChecks(kHealth, 1, kPartnerControl));
  std::uint32_t out[7];
  GetDiagnosticStatus(out);
  EXPECT_EQ(out[6], 1u);
  EXPECT_EQ(reports(), std::vector<std::string>{"DIP switches set both units as Primary!"}) << "reported once";
  static_cast<void>(RealTimeDRChecks(kHealth, kPartnerDip, kPartnerControl));
  GetDiagnosticStatus(out);
  EXPECT_EQ(out[6], 0u);
  EXPECT_EQ(reports(), std::vector<std::string>{"DIP switch settings are OK"});
}

TEST_F(Diag, AHardwareFailoverMovesTheRoleAndIsReported) {
  pair(1, 2);
  hardware->setRoleOwner(0);
  InstallRedundancyLayer();
  CpuIntrHandlerInit();
  EnableFailoverIntr();
  ASSERT_EQ(vx::QMCpuRqstConnect(CpuIntrHandler, 0), vx::OK);
  static_cast<void>(vx::QMCpuRqstInit());
  VmeMasterController = 1;
  ApplicationRunning = 1;
  reports();
  hardware->setHealthy(0, false);  // this controller's health drops: the partner takes the role
  vx::taskDelay(1);
  EXPECT_EQ(VmeMasterController, 0u);
  const std::vector<std::string> texts = reports();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("CPU: Backup -  Status: HW failover Req -Reason=0x", 0), 0u);
  hardware->setHealthy(0, true);
  hardware->requestRelease(1);
  vx::taskDelay(1);
  EXPECT_EQ(VmeMasterController, 1u);
  EXPECT_EQ(reports(), std::vector<std::string>{"CPU: SysCon -  Status: HW failover Req"});
}

}  // namespace
}  // namespace pairtest

namespace pairtest {
namespace {

using StatusRecords = PairRig;

TEST_F(StatusRecords, TheSysconTakesACheckedBackupAtThe52ndRecordAndDropsItAtThe102ndStaleOne) {
  VmeMasterController = 1;
  TempBackupCpuStatus = 0;
  std::uint32_t counter = 1000;
  for (int k = 1; k <= 51; ++k) receiveStatusRecord(++counter, -1);
  EXPECT_EQ(BackupCpuStatus, -1);
  receiveStatusRecord(++counter, -1);
  EXPECT_EQ(BackupCpuStatus, 0);
  EXPECT_EQ(TempBackupCpuStatus, -1);
  for (int k = 1; k <= 101; ++k) receiveStatusRecord(counter, 0);
  EXPECT_EQ(BackupCpuStatus, 0) << "101 stale records change nothing";
  receiveStatusRecord(counter, 0);
  EXPECT_EQ(BackupCpuStatus, -1);
  EXPECT_EQ(QMDB_ExpectSyncError, 154u) << "no record was awaited";
}

TEST_F(StatusRecords, TheBackupFollowsTheSysconsViewOfThePairing) {
  VmeMasterController = 0;
  ApplicationRunning = 1;
  receiveStatusRecord(1, 0);
  EXPECT_EQ(BackupCpuStatus, 0);
  wrWord(_ReceivedStatusVals, 0, 0x1234);
  wrWord(_ReceivedStatusVals, 2, 2);
  ReceiveStatusValues(sizeof _ReceivedStatusVals);
  EXPECT_EQ(QMDB_StatusValsError, 1u);
}

// A backup that took itself out of service stays out when the syscon's records come again: its
// outputs stay locked and it tells the syscon it has no pairing, whatever the syscon's word says.
TEST_F(StatusRecords, ABackupOutOfServiceStaysOutWhenTheSysconsRecordsComeAgain) {
  const struct {
    const char* name;
    bool silence;  // taken out by the syscon's silence (reason 5), else by a failed check (reason 2)
  } cases[] = {{"silence", true}, {"health mismatch", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vx::pair::detach();
    resetRedundancyWords();
    pair(2, 1);
    hardware->setRoleOwner(1);
    CpuSlot = 14;
    VmeMasterController = 0;
    ApplicationRunning = 1;
    io_lock(0x8000);
    std::uint32_t counter = 500;
    receiveStatusRecord(++counter, 0);
    ASSERT_EQ(BackupCpuStatus, 0);
    if (c.silence) {
      for (int k = 1; k <= 102; ++k) receiveStatusRecord(counter, 0);
    } else {
      ShutdownBackupCPU(2);
    }
    ASSERT_EQ(ApplicationRunning, 0u);
    ASSERT_EQ(IoLock, 1u);

    receiveStatusRecord(++counter, 0);
    receiveStatusRecord(++counter, 0);
    EXPECT_EQ(IoLock, 1u);
    EXPECT_EQ(BackupCpuStatus, -1);
    VornRedSendStatusValues();
    EXPECT_EQ(static_cast<std::int32_t>(rdWord(_MyStatusVals + kNetHeader, 7)), -1);
  }
}

}  // namespace
}  // namespace pairtest
