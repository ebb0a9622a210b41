// The compatibility check of a joining backup, seen from each side, with the partner's record
// laid into the consumer buffer as the partner would have sent it; and the run-alone decision.
#include "data/eetable.h"
#include "data/tunelog.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "executive/tunelog_entry.h"
#include "tests/redundancy/pair_rig.h"

namespace pairtest {
namespace {

std::vector<std::string>* olcLog = nullptr;
std::int32_t recordOlc(const char* text) {
  if (olcLog != nullptr) olcLog->emplace_back(text);
  return 0;
}

struct Compat : PairRig {
  std::vector<std::string> olc;
  void SetUp() override {
    PairRig::SetUp();
    olcLog = &olc;
    emu.addSymbol("QMLogOLCMsg", reinterpret_cast<void*>(&recordOlc));
    std::snprintf(OSReleaseDate, sizeof OSReleaseDate, "5/15/2022");
    std::snprintf(OSVersionNumber, sizeof OSVersionNumber, "1.04-2");
    std::snprintf(_uvMOEDATE, sizeof _uvMOEDATE, "Thu Mar 28 15:19:14 2024");
  }
  void TearDown() override {
    olcLog = nullptr;
    PairRig::TearDown();
  }
  std::uint8_t* partner() { return _VornRedCompatibleOtherArray; }
  // This controller in slot 14, its application running, the partner holding the role.
  void backupOfARunningSyscon() {
    InvalidateCompatableData();  // no step word left from a check before
    pair(2, 1);
    hardware->setRoleOwner(1);
    CpuSlot = 14;
    ApplicationRunning = 1;
  }
  // The partner's record: this controller's own data, past the handshake.
  void partnerLikeMe(std::uint32_t hello, std::uint32_t step) {
    LoadCompatableData();
    std::memcpy(partner(), _VornRedCompatibleArray + kNetHeader, 1200);
    wrWord(partner(), 0, hello);
    wrWord(partner(), 1, step);
  }
};

TEST_F(Compat, TheSysconRefusesWithTheFlagsOfEachMismatch) {
  struct Case {
    const char* what;
    int word;            // partner word changed
    std::uint32_t value;
    std::uint32_t flags;  // 0: accepted
  };
  const Case cases[] = {
      {"same application", -1, 0, 0},
      {"build stamp", 10, 0x46726920, 0x040},
      {"release date", 25, 0x362F3135, 0x020},
      {"OS version", 30, 0x322E3030, 0x010},
      {"footprint part number", 42, 0x39393939, 0x004},
      {"footprint version", 41, 'Z', 0x002},
  };
  for (const Case& c : cases) {
    InvalidateCompatableData();
    OLC_SyncAlarm = 0;
    partnerLikeMe(kBackupHello, kBackupStep);
    if (c.word >= 0) wrWord(partner(), c.word, c.value);
    HeadEvent = TailEvent = 0;
    olc.clear();
    EXPECT_EQ(IsCompatibleSyscon(1), 0);
    const std::uint8_t* mine = _VornRedCompatibleArray + kNetHeader;
    EXPECT_EQ(rdWord(mine, 3), c.flags == 0 ? kCompatibleWord : kIncompatibleWord) << c.what;
    EXPECT_EQ(rdWord(mine, 4), c.flags == 0 ? 1u : c.flags) << c.what;
    const std::vector<std::string> texts = reports();
    EXPECT_TRUE(has(texts, c.flags == 0 ? "CPU: SysCon  -  Status: ** Backup Ready **!"
                                         : "CPU: SysCon  -  Status: ** Backup not running **!"))
        << c.what;
  }
  EXPECT_EQ(olc, std::vector<std::string>{}) << "the last case logs nothing";
}

TEST_F(Compat, ADifferentBuildStampWithoutTheOnlineChangePermissiveIsRefusedWith0x040) {
  partnerLikeMe(kBackupHello, kBackupStep);
  wrWord(partner(), 15, 0x30323500);  // "...2025"
  EXPECT_EQ(IsCompatibleSyscon(1), 0);
  EXPECT_EQ(rdWord(_VornRedCompatibleArray + kNetHeader, 4), 0x040u);
  EXPECT_EQ(OLC_SyncAlarm, 0x008u);
  EXPECT_EQ(olc, std::vector<std::string>{"CPU: SysCon  -  OLC not allowed, ZED permissive not set"});

  // The backup's side of the same verdict.
  pair(2, 1);
  CpuSlot = 14;
  olc.clear();
  wrWord(partner(), 0, kSysconHello);
  wrWord(partner(), 1, kSysconStep);
  wrWord(partner(), 3, kIncompatibleWord);
  wrWord(partner(), 4, 0x040);
  EXPECT_EQ(IsCompatibleBackup(1), -1);
  EXPECT_EQ(olc, std::vector<std::string>{"CPU: Backup  -  OLC not allowed, ZED permissive not set"});
}

// The OS texts travel cut to 16 bytes; both sides compare the same cut, so a long text still pairs.
TEST_F(Compat, AnOsVersionLongerThanSixteenCharactersStillMatches) {
  std::snprintf(OSVersionNumber, sizeof OSVersionNumber, "1.04-2 build 2031-07");
  partnerLikeMe(kBackupHello, kBackupStep);
  EXPECT_EQ(IsCompatibleSyscon(1), 0);
  EXPECT_EQ(rdWord(_VornRedCompatibleArray + kNetHeader, 3), kCompatibleWord);
}

std::vector<std::string>* tuneLines = nullptr;
int recordTuneLine(const char* line) {
  if (tuneLines != nullptr) tuneLines->emplace_back(line);
  return 0;
}

// The system controller's tune-change log pauses only while a backup runs another application by
// online change; a backup refused for its build leaves the running controller logging every change.
TEST_F(Compat, OnlyAnAcceptedOnlineChangePausesTheSysconsTuneChangeLog) {
  struct Case {
    const char* what;
    bool otherBuild;
    bool otherFootprint;
    bool onlineChangePermitted;
    std::uint32_t verdict;
    bool logs;
  };
  // Each case begins where the one before left the mark: a refused backup of the same application
  // still ends the pause an online change began.
  const Case cases[] = {
      {"same application", false, false, false, kCompatibleWord, true},
      {"other build refused", true, false, false, kIncompatibleWord, true},
      {"other build taken by online change", true, false, true, kCompatibleWord, false},
      {"same application, other footprint, refused", false, true, false, kIncompatibleWord, true},
  };
  std::vector<std::string> lines;
  tuneLines = &lines;
  emu.addSymbol("QMLogTuneChangeMsg", reinterpret_cast<void*>(&recordTuneLine));
  tuneLogFirstCall = 1;
  const auto enabled = _SYS_INFO_ENABLE_TUNELOG;
  _SYS_INFO_ENABLE_TUNELOG = 1;  // as the master clock sets it each tick
  CurrentAppsMatch = 1;          // as a lost backup leaves it
  _SysBaselineVal[0] = 7;
  _SysBaselineVal[1] = 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InvalidateCompatableData();
    _SYS_INFO_QMC_OL_EN = c.onlineChangePermitted ? 1 : 0;
    partnerLikeMe(kBackupHello, kBackupStep);
    if (c.otherBuild) wrWord(partner(), 15, 0x30323500);  // "...2025"
    if (c.otherFootprint) wrWord(partner(), 41, 'Z');
    EXPECT_EQ(IsCompatibleSyscon(1), 0);
    EXPECT_EQ(rdWord(_VornRedCompatibleArray + kNetHeader, 3), c.verdict);
    lines.clear();
    const std::int32_t before = 3, after = 4;
    LogTuneEvent("AI_EVENT.PV1_SEL.IN", &before, &after, kTuneInteger, "operator");
    EXPECT_EQ(lines, c.logs ? std::vector<std::string>{"AI_EVENT.PV1_SEL.IN, 3, (new)4, operator\n"}
                            : std::vector<std::string>{});
  }
  tuneLines = nullptr;
  tuneLogFirstCall = 1;
  tuneLogService = nullptr;
  _SYS_INFO_ENABLE_TUNELOG = enabled;
  _SysBaselineVal[0] = _SysBaselineVal[1] = 0;
}

// A partner revision count outside the record's 81 entries names no revision: refused, not read.
TEST_F(Compat, ARevisionCountOutsideTheRecordIsARevisionFault) {
  _SYS_INFO_QMC_OL_EN = 1;
  _SysBaselineVal[0] = 7;
  _SysBaselineVal[1] = 9;
  for (const std::uint32_t count : {81u, 0xFFFFFFFFu, 100000u}) {
    partnerLikeMe(kBackupHello, kBackupStep);
    wrWord(partner(), 10, 0x4F746865);  // another application
    wrWord(partner(), 37, count);
    olc.clear();
    EXPECT_EQ(CheckOLCCompatible(), 0x100) << count;
    EXPECT_EQ(olc, std::vector<std::string>{"CPU: SysCon  -  REVISION blocks are not compatible"});
    EXPECT_EQ(IsBlockTouchable(0xFFFFFFFFu, 0xFFFFFFFFu), 0);
  }
  wrWord(partner(), 37, 0);
  EXPECT_EQ(CheckOLCCompatible(), 0);
  _SysBaselineVal[0] = _SysBaselineVal[1] = 0;
}

// Alone without its slot's permissive a controller stands by; the permissive releases it.
TEST_F(Compat, RunningAloneNeedsTheSlotsOwnPermissive) {
  pair(2, 1);
  hardware->setRoleOwner(0);
  CpuSlot = 14;
  _SYS_INFO_VORN_RUN_ALONE_P = 1;  // the other slot's permissive does not count
  CheckRunAlone();
  EXPECT_EQ(VornDrRuningAlone, kStandbyMarker);
  EXPECT_EQ(WaitingForIntervention, 1u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedService), 2);
  EXPECT_EQ(reports(), std::vector<std::string>{"CPU disabled and waiting for run permissive!"});

  app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
  ApplicationRunning = 1;
  vornRedResync = QMOS_CreateProcess(VornRedResync, 8192, 39, "VornRedResync", 0);
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  vx::taskDelay(20);
  EXPECT_EQ(VornDrRuningAlone, kStandbyMarker);
  _SYS_INFO_VORN_RUN_ALONE_S = 1;
  vx::taskDelay(20);
  EXPECT_EQ(VornDrRuningAlone, 0u);
  EXPECT_EQ(WaitingForIntervention, 0u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kRedService), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"CPU was enabled with run permissive"});
  ApplicationRunning = 0;
  vx::taskDelay(10);
  QMOS_CloseSemaphore(app_inited);
  app_inited = 0;
}

// The syscon sends its verdict once. When the link drops it with the copy's tail, the backup holds
// a store it never saw confirmed while the syscon, its copy sent, takes the pairing into service:
// the backup leaves that pairing, whose word it may have taken during the wait, takes neither the
// word nor the syscon's changes afterwards, and asks for the copy again.
TEST_F(Compat, ABackupWhoseVerdictNeverCameAsksForTheCopyAgainOutOfService) {
  for (const bool partOfTheCopy : {true, false}) {
    SCOPED_TRACE(partOfTheCopy ? "part of the copy came" : "nothing of the copy came");
    backupOfARunningSyscon();
    partnerLikeMe(kSysconHello, kSysconStep);
    const std::int32_t keep = mr_i[0];
    const float keepReal = mr_r[0];
    std::uint32_t counter = 100;
    emu.spawn("sysconInService", 30, [&counter, partOfTheCopy] {
      while (rdWord(_VornRedCompatibleArray + kNetHeader, 1) != kBackupStep) vx::taskDelay(1);
      if (partOfTheCopy) {
        receiveResyncPacket(kResyncStart, 1, 0, 1);
        receiveResyncPacket(kResyncReal, 1, 0, 2);
      }
      vx::taskDelay(100);
      for (int k = 0; k < 3; ++k) receiveStatusRecord(++counter, 0);
    });
    EXPECT_EQ(IsCompatibleBackup(1), -1);
    mr_r[0] = keepReal;
    EXPECT_EQ(BackupCopyIncomplete, 1u);
    EXPECT_TRUE(CopyRefusedAtLastCheck());
    EXPECT_EQ(BackupCpuStatus, -1);
    EXPECT_EQ(reports(), std::vector<std::string>{}) << "no verdict, nothing to report";
    for (int k = 0; k < 3; ++k) receiveStatusRecord(++counter, 0);
    EXPECT_EQ(BackupCpuStatus, -1);
    receiveMessages(1, {{0x9000, 0, static_cast<std::uint32_t>(keep + 1), 0}});
    EXPECT_EQ(mr_i[0], keep);
    EndBackupCopy();
  }
}

// The syscon dies after the handshake, before any of its copy: the backup's store is as it was,
// and the backup takes the role on it rather than shut itself down for a copy it never began.
TEST_F(Compat, ABackupWhoseSysconDiedBeforeTheCopyTakesTheRoleOnItsOwnStore) {
  backupOfARunningSyscon();
  partnerLikeMe(kSysconHello, kSysconStep);
  wrWord(partner(), 9, kResyncReadyWord);
  emu.spawn("sysconDies", 30, [this] {
    while (rdWord(_VornRedCompatibleArray + kNetHeader, 1) != kBackupStep) vx::taskDelay(1);
    vx::taskDelay(20);  // past the backup's look at its partner's health, into the verdict wait
    hardware->setHealthy(1, false);
  });
  EXPECT_EQ(VornRedBackupResync(), -1);
  EXPECT_EQ(BackupCopyIncomplete, 0u);
  EXPECT_FALSE(CopyRefusedAtLastCheck());
  EXPECT_EQ(ApplicationRunning, 1u);
  EXPECT_EQ(TestSysCon(), 1);
  EXPECT_EQ(console.find("ShutdownBackupCPU"), std::string::npos) << console;
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

// The syscon dies in the middle of its copy: no verdict will come, and the backup does not hold the
// role on the part it got for the rest of the wait; the copy is refused at once.
TEST_F(Compat, ABackupWhoseSysconDiesMidCopyRefusesTheCopyAtOnce) {
  backupOfARunningSyscon();
  partnerLikeMe(kSysconHello, kSysconStep);
  const float keepReal = mr_r[0];
  emu.spawn("sysconDiesMidCopy", 30, [this] {
    while (rdWord(_VornRedCompatibleArray + kNetHeader, 1) != kBackupStep) vx::taskDelay(1);
    receiveResyncPacket(kResyncStart, 1, 0, 1);
    receiveResyncPacket(kResyncReal, 1, 0, 2);
    vx::taskDelay(20);
    hardware->setHealthy(1, false);
  });
  const std::uint32_t asked = vx::tickGet();
  EXPECT_EQ(IsCompatibleBackup(1), -1);
  mr_r[0] = keepReal;
  EXPECT_LT(vx::tickGet() - asked, 1000u) << "not the whole verdict wait";
  EXPECT_EQ(BackupCopyIncomplete, 1u);
  EXPECT_TRUE(CopyRefusedAtLastCheck());
  EXPECT_EQ(reports(), std::vector<std::string>{});
  EndBackupCopy();
}

// Only the packets of this check's copy make it whole: what a copy earlier in this load left (one
// before the backup's application started again) does not pass a copy lost from start to end.
TEST_F(Compat, AnEarlierWholeCopyDoesNotPassOneWhollyLost) {
  backupOfARunningSyscon();
  const float keep = mr_r[0];
  receiveResyncPacket(kResyncStart, 1, 0, 1);
  receiveResyncPacket(kResyncReal, 1, 0, 2);
  receiveResyncPacket(kResyncEnd, 1, 0, 3);
  mr_r[0] = keep;
  partnerLikeMe(kSysconHello, kSysconStep);
  wrWord(partner(), 4, 1);
  wrWord(partner(), 3, kCompatibleWord);
  EXPECT_EQ(IsCompatibleBackup(1), -1);
  EXPECT_FALSE(has(reports(), "CPU: Backup  -  Status: ** Backup Ready **!"));
  EXPECT_EQ(BCKP_RCVD_NUM_mr_r, 0u);
  EXPECT_EQ(BackupCopyIncomplete, 1u);
}

// A backup asking for the copy again, after one came incomplete, ends its mark on every way out
// that leaves it running: a whole copy, a refusal, a stop. (The role given to it, which ends in
// its shutdown, is seen on the pair.)
TEST_F(Compat, ABackupAskingForTheCopyAgainEndsItsMarkOnEveryWayOut) {
  struct Case {
    const char* what;
    std::uint32_t verdict;  // 0: the syscon never answers
    std::uint32_t running;
    std::int32_t result;
  };
  const Case cases[] = {
      {"whole copy", kCompatibleWord, 1, 0},
      {"refusal", kIncompatibleWord, 1, -1},
      {"stop", 0, 0, -1},
  };
  pair(2, 1);
  hardware->setRoleOwner(1);
  CpuSlot = 14;
  std::uint32_t sequence = 0;
  for (const Case& c : cases) {
    ApplicationRunning = c.running;
    BackupCopyIncomplete = 1;
    InvalidateCompatableData();
    if (c.verdict != 0) {
      wrWord(partner(), 0, kSysconHello);
      wrWord(partner(), 1, kSysconStep);
      wrWord(partner(), 9, kResyncReadyWord);
      // The syscon answers the backup's step: the copy (whole or none), then its verdict.
      emu.spawn("sysconVerdict", 30, [this, c, &sequence] {
        while (rdWord(_VornRedCompatibleArray + kNetHeader, 1) != kBackupStep) vx::taskDelay(1);
        if (c.verdict == kCompatibleWord) {
          receiveResyncPacket(kResyncStart, 1, 0, ++sequence);
          receiveResyncPacket(kResyncEnd, 1, 0, ++sequence);
        }
        wrWord(partner(), 4, c.verdict == kCompatibleWord ? 1u : 0x040u);
        wrWord(partner(), 3, c.verdict);
      });
    }
    EXPECT_EQ(VornRedBackupResync(), c.result) << c.what;
    EXPECT_EQ(BackupCopyIncomplete, 0u) << c.what;
    EXPECT_EQ(ApplicationRunning, c.running) << c.what;
  }
}

// The backup's range check names each tunable out of its range by its full name, whatever the
// kind: the variable table holds the tunable's range record, not its value.
TEST_F(Compat, ATunableOutOfItsRangeIsLoggedByItsFullName) {
  ASSERT_GT(_numEEATUNE, 0);
  ASSERT_GT(_numEEITUNES, 0);
  // Every tunable at its minimum for the test, and back as it was however the test ends.
  struct Kept {
    std::vector<float> reals;
    std::vector<std::int32_t> integers;
    Kept() {
      for (std::int32_t k = 0; k < _numEEATUNE; ++k) {
        reals.push_back(*_an_tune[k].value);
        *_an_tune[k].value = _an_tune[k].minimum;
      }
      for (std::int32_t k = 0; k < _numEEITUNES; ++k) {
        integers.push_back(*_int_tune[k].value);
        *_int_tune[k].value = _int_tune[k].minimum;
      }
    }
    ~Kept() {
      for (std::int32_t k = 0; k < _numEEATUNE; ++k) *_an_tune[k].value = reals[static_cast<std::size_t>(k)];
      for (std::int32_t k = 0; k < _numEEITUNES; ++k) *_int_tune[k].value = integers[static_cast<std::size_t>(k)];
    }
  } kept;
  ASSERT_EQ(VerifyTunableRange(), 0);
  *_an_tune[0].value = _an_tune[0].maximum + 1.0f;
  *_int_tune[0].value = _int_tune[0].maximum + 1;
  EXPECT_EQ(VerifyTunableRange(), -1);
  EXPECT_EQ(olc, (std::vector<std::string>{"CPU: Backup - Block ACCEL_CTRL.ACCEL_EN.R_SP_1: Tunable out of range",
                                           "CPU: Backup - Block AI_EVENT.PV1_SEL.IN: Tunable out of range"}));
  EXPECT_EQ(OLC_SyncAlarm, 0xC00u);
}

}  // namespace
}  // namespace pairtest
