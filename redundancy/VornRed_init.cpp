#include "redundancy/VornRed_init.h"

#include <cstdio>
#include <cstring>

#include "data/apphooks.h"
#include "data/eetable.h"
#include "data/tunelog.h"
#include "data/varlookup.h"
#include "data/vartables.h"
#include "drivers/VornIntrHandler.h"
#include "drivers/driverlink.h"
#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/masterclock.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "executive/ttytask.h"
#include "image/accounts.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/identity.h"
#include "image/imagecalls.h"
#include "image/kernel.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornResync.h"
#include "redundancy/VornSupport.h"

std::uint32_t _SYS_INFO_VORN_RUN_ALONE_P = 0, _SYS_INFO_VORN_RUN_ALONE_S = 0;
std::int32_t DiagnosticTest[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

std::uint32_t _SYS_INFO_QMC_OL_EN = 0;
std::uint32_t _SysBaselineVal[2] = {};
std::int32_t _OnLineRevisionCount = 0;
std::uint32_t _SysCurRevisionVal[kMaxRevisions][2] = {};
std::uint32_t OLC_SyncAlarm = 0;
std::int32_t TempBackupCpuStatus = -1;
std::uint32_t BackupCopyIncomplete = 0;
namespace {
bool copyRefused = false;
}
bool CopyRefusedAtLastCheck() { return copyRefused; }
void EndBackupCopy() {
  BackupCopyIncomplete = 0;
  copyRefused = false;
}
std::int32_t LeaveIncompleteCopy() {
  const bool roleCame = (VmeMasterController == 1 || TestSysCon() == 1) && ApplicationRunning == 1;
  EndBackupCopy();
  if (roleCame) ShutdownBackupCPU(7);
  return -1;
}

std::uint32_t zReceivedBackupWatchdog = 0, zReceivedSYSCONWatchdog = 0, _ReceivedTimeout1 = 0, _ReceivedTimeout = 0,
              _ReceivedTimeout2 = 0, TempCounterBackupFail = 0, BackupCpuLocalValue = 0;
std::uint32_t QMDB_ExpectSyncError = 0, QMDB_StatusValsError = 0;
std::int32_t QMDB_RedundantFlt4[5] = {}, QMDB_RedundantFlt5[5] = {}, QMDB_RedundantFlt6[5] = {};

namespace {

std::uint8_t* own() { return _VornRedCompatibleArray + kNetHeader; }
const std::uint8_t* partner() { return _VornRedCompatibleOtherArray; }
std::uint8_t* myStatus() { return _MyStatusVals + kNetHeader; }

void report(const char* text) { SendAppState(kStateInfo, text); }

void setControlBits(std::uint16_t set, std::uint16_t clear) {
  const std::uint16_t v = QMIO_fpgaRdUint16(kRedControl);
  QMIO_fpgaWrUint16(kRedControl, static_cast<std::uint16_t>((v & ~clear) | set));
}

void giveSystemStatus() { static_cast<void>(QMOS_SignalSemaphore(_SystemStatus)); }

// A text into record words from `word`, cut to `bytes`, the rest of the words zero.
void putText(std::uint8_t* record, int word, const char* text, std::size_t bytes) {
  std::memset(record + 4 * word, 0, bytes);
  std::memcpy(record + 4 * word, text, strnlen(text, bytes));
}

// The same cut of a text on both sides: a longer text is compared by what the partner received.
bool sameText(const char* mine, const std::uint8_t* record, int word, std::size_t bytes) {
  char cut[48] = {};
  std::memcpy(cut, mine, strnlen(mine, bytes));
  return std::memcmp(cut, record + 4 * word, bytes) == 0;
}

// Polls `word` of the partner's record every 10 ms, giving the own record before each poll.
bool waitPartnerWord(int word, std::uint32_t value, int polls) {
  for (int k = 0; k < polls; ++k) {
    giveSystemStatus();
    QMOS_SleepMillisec(10);
    if (rdWord(partner(), word) == value) return true;
  }
  return false;
}

std::int32_t handshakeTimedOut() {
  QMIO_fpgaWrUint16(kRedService, 0);
  QMOS_SleepMillisec(120);
  // A backup asking for the copy again holds the role only when its syscon is gone; it must not
  // run the system alone, nor later by permissive, on the store it found incomplete.
  const bool incomplete = BackupCopyIncomplete != 0;
  EndBackupCopy();
  if (incomplete && TestSysCon() == 1) {
    ShutdownBackupCPU(7);
    return 0;
  }
  CheckRunAlone();
  return 0;
}

// A copy no verdict confirmed is worth no more than one found incomplete: it is asked for again.
std::int32_t refuseUnconfirmedCopy() {
  TempBackupCpuStatus = -1;
  BackupCopyIncomplete = 1;
  // The status receiver may have taken the syscon's word that its pairing is in service while
  // this check ran; it is undone only after the mark is set, which keeps the receiver from
  // taking it again.
  BackupCpuStatus = -1;
  copyRefused = true;
  return -1;
}

bool partnerRevisionCountValid() {
  const auto n = static_cast<std::int32_t>(rdWord(partner(), 37));
  return n >= 0 && n < kMaxRevisions;
}

// The role came as expected: a controller found unhealthy stops there, otherwise the failover
// test decides.
std::int32_t confirmRole(bool unhealthy, const char* unhealthyText, const char* okText) {
  if (unhealthy) {
    SetDiagnosticFault(1);
    CheckRunAlone();
    report(unhealthyText);
    return -1;
  }
  if (PingPongDiagnostic() != 0) {
    CheckRunAlone();
    SetCCFault();
    report("Failed DR diagnostics, check DR crisscross connections!");
    return -1;
  }
  report(okText);
  return 0;
}

}  // namespace

// ---- start-up and election ---------------------------------------------------------------------

std::int32_t InitRedundant() {
  setControlBits(0x0002, 0);
  const std::int32_t chassis = DetermineChassisNumber();
  // Each producer sends its buffer once as it is made. The last message and store packets of a
  // run before would reach a partner that may run the system since, and be applied again there;
  // a message count of 0 and no store tag apply nothing.
  wrWord(_VornSendMessage + kNetHeader, 0, 0);
  wrWord(_MemSyncValues + kNetHeader, 0, 0);
  static_cast<void>(CreateNWConsumers(chassis, 20));
  static_cast<void>(CreateNWProducers(chassis, 8));
  vornRedResync = QMOS_CreateProcess(VornRedResync, 8192, 39, "VornRedResync", 0);
  if (vornRedResync != 0) static_cast<void>(QMOS_ResumeProcess(vornRedResync));
  CpuSlot = chassis == 1 ? 1 : 14;
  QMtNetYieldInit();
  return 0;
}

std::int32_t DetermineChassisNumber() {
  const std::uint32_t sw = vx::QNGetLatchedDipSw();
  switch (sw & 7u) {
    case 1: vx::printf("Vorn running redundant, I am Primary\n"); return 1;
    case 2: vx::printf("Vorn running redundant, I am Secondary\n"); return 2;
    default: vx::printf("Invalid Switch position - sw = 0x%X\n", sw); return 4;
  }
}

std::int32_t SyncRedundant() {
  EndBackupCopy();  // what an earlier run of the application left
  std::memset(_VornRedCompatibleArray, 0, 1252);
  std::memset(_VornRedCompatibleOtherArray, 0, sizeof _VornRedCompatibleOtherArray);
  LoadCompatableData();
  if (CheckIfOtherCPUIsRunning() == 1) {
    VmeMasterController = 0;
    return VornRedBackupResync();
  }
  ++IamSysconCnt;
  if (CpuSlot == 1) return IsCompatibleSyscon(0);
  const std::int32_t result = IsCompatibleBackup(0);
  if (!CopyRefusedAtLastCheck()) return result;
  // The syscon runs on with this controller in its pairing until it finds it silent; then it
  // answers a request for the copy as it does for a backup that joins later.
  InvalidateCompatableData();
  LoadCompatableData();
  return VornRedBackupResync();
}

std::int32_t CheckIfOtherCPUIsRunning() {
  wrWord(_ReceivedStatusVals, 9, 0);
  QMOS_SleepMillisec(2000);
  if (rdWord(_ReceivedStatusVals, 9) != kRunningMarker) return 0;
  wrWord(_ReceivedStatusVals, 9, 0);
  QMOS_SleepMillisec(200);
  return rdWord(_ReceivedStatusVals, 9) == kRunningMarker ? 1 : 0;
}

std::int32_t TestSysCon() { return (QMIO_fpgaRdUint16(kRedControl) & 0x000C) == 0x000C ? 1 : 0; }
std::int32_t AmISyscon() { return TestSysCon(); }
std::int32_t TestALONE() {
  static_cast<void>(QMIO_fpgaRdUint16(kRedStatus));
  return TestSysCon() == 1 ? 1 : 0;
}

std::int32_t WaitBothHealthy() {
  for (int k = 0; k < 201; ++k) {
    if ((QMIO_fpgaRdUint16(kRedStatus) & 3u) == 3u) return 0;
    if (k < 200) QMOS_SleepMillisec(20);
  }
  return -1;
}

std::int32_t SetSyscon_Backup() {
  QMIO_fpgaWrUint16(kRedService, 0);
  io_lock(0x8000);
  QMOS_SleepMillisec(100);
  bool primaryUnhealthy = false, secondaryUnhealthy = false;
  if (WaitBothHealthy() != 0) {
    const std::uint16_t status = QMIO_fpgaRdUint16(kRedStatus);
    primaryUnhealthy = (status & 0x0002) == 0;
    secondaryUnhealthy = (status & 0x0001) == 0;
  }
  if (CpuSlot == 1) {
    for (int poll = 0; poll < 22; ++poll) {
      if (TestSysCon() == 1) {
        VmeMasterController = 1;
        return confirmRole(primaryUnhealthy, "CPU: Primary  -  Status: Health Fault", "CPU: SysCon  -  Status: OK");
      }
      QMOS_SleepMillisec(100);
    }
    VmeMasterController = 1;
    SetDiagnosticFault(1);
    CheckRunAlone();
    if (primaryUnhealthy) {
      report("CPU: Primary  -  Status: Health Fault");
    } else {
      SetCCFault();
      report("Can't be Syscon, check DR crisscross connections!");
    }
    return -1;
  }
  setControlBits(0x0001, 0);
  for (int poll = 0; poll < 22; ++poll) {
    if (TestSysCon() == 0) {
      VmeMasterController = 0;
      return confirmRole(secondaryUnhealthy, "CPU: Secondary  -  Status: Health Fault", "CPU: Backup  -  Status: OK");
    }
    QMOS_SleepMillisec(10);
  }
  setControlBits(0, 0x0001);
  VmeMasterController = 1;
  SetDiagnosticFault(1);
  CheckRunAlone();
  if (secondaryUnhealthy) {
    report("CPU: Secondary  -  Status: Health Fault");
  } else {
    SetCCFault();
    report("Always Syscon, Primary health is bad, check DR crisscross connections!");
  }
  return -1;
}

std::int32_t RequestFailover() {
  if (TestSysCon() != 1 || (QMIO_fpgaRdUint16(kRedStatus) & 3u) != 3u) return -1;
  setControlBits(0x0001, 0);
  return 0;
}

std::int32_t PingPongDiagnostic() {
  for (int k = 1; k <= 6; ++k) DiagnosticTest[k] = 0;
  QMOS_SleepMillisec(100);
  const std::uint16_t control = QMIO_fpgaRdUint16(kRedControl);
  QMIO_fpgaWrUint16(kRedControl, static_cast<std::uint16_t>(control | 0x0020));
  QMIO_fpgaWrUint16(kRedControl, static_cast<std::uint16_t>(control & ~0x0020));
  bool failed = false;
  for (int cycle = 0; cycle < 3; ++cycle) {
    if (cycle > 0) QMOS_SleepMillisec(500);
    failed |= DiagnosticTestFailOver() == -1;
  }
  DR_DiagnosticFault = failed ? 1 : 0;
  return failed ? -1 : 0;
}

std::int32_t DiagnosticTestFailOver() {
  auto fail = [](int entry) {
    DiagnosticTest[entry] = -1;
    return -1;
  };
  auto pollForRole = [](int polls) {
    for (int k = 0; k < polls; ++k) {
      QMOS_SleepMillisec(20);
      if (TestSysCon() == 1) return true;
    }
    return false;
  };
  if (CpuSlot == 1) {
    if (RequestFailover() != 0) return fail(1);
    QMOS_SleepMillisec(20);
    if (TestSysCon() != 0) return fail(2);
    return pollForRole(201) ? 0 : fail(3);
  }
  if (!pollForRole(101)) return fail(4);
  QMOS_SleepMillisec(300);
  if (RequestFailover() != 0) return fail(5);
  QMOS_SleepMillisec(20);
  return TestSysCon() == 0 ? 0 : fail(6);
}

void CheckRunAlone() {
  BackupCpuStatus = -1;
  VmeMasterController = 1;
  if (TestSysCon() == 0) {
    if (QMDB_RedundantFlt6[0] == 0) {
      QMDB_RedundantFlt6[0] = 1;
      QMDB_RedundantFlt6[1] = TestSysCon();
      QMDB_RedundantFlt6[2] = BackupCpuStatus;
      QMDB_RedundantFlt6[3] = static_cast<std::int32_t>(VmeMasterController);
    }
    ShutdownBackupCPU(6);
  }
  if ((_SYS_INFO_VORN_RUN_ALONE_P == 1 && CpuSlot == 1) || (_SYS_INFO_VORN_RUN_ALONE_S == 1 && CpuSlot == 14)) {
    VornDrRuningAlone = kRunAloneMarker;
  } else {
    DisableUntilIntervention();
    VornDrRuningAlone = kStandbyMarker;
  }
}

void DisableUntilIntervention() {
  io_lock(0x7FFF);
  WaitingForIntervention = 1;
  BackupCpuStatus = -1;
  QMIO_fpgaWrUint16(kRedService, 2);
  report("CPU disabled and waiting for run permissive!");
}

void EnableWithIntervention() {
  io_lock(0x8000);
  WaitingForIntervention = 0;
  QMIO_fpgaWrUint16(kRedService, 0);
  report("CPU was enabled with run permissive");
}

// ---- compatibility ------------------------------------------------------------------------------

void LoadCompatableData() {
  std::uint8_t* r = own();
  putText(r, 10, _uvMOEDATE, 24);
  wrWord(r, 16, 0);
  wrWord(r, 17, 0);  // no rate-group block count in this system
  wrWord(r, 18, static_cast<std::uint32_t>(TTYTaskPid));
  for (int w = 19; w <= 24; ++w) wrWord(r, w, 0);  // no suspended-alarm words in this system
  putText(r, 25, OSReleaseDate, 16);
  wrWord(r, 29, 0);
  putText(r, 30, OSVersionNumber, 16);
  wrWord(r, 34, 0);
  wrWord(r, 35, _SysBaselineVal[0]);
  wrWord(r, 36, _SysBaselineVal[1]);
  wrWord(r, 37, static_cast<std::uint32_t>(_OnLineRevisionCount));
  wrWord(r, 38, 0);
  wrWord(r, 39, static_cast<std::uint32_t>(QMGetAccountManagement()));
  wrWord(r, 40, 0);
  char text[80] = {};
  vx::QMGetFootprintVersion(text);
  wrWord(r, 41, static_cast<std::uint8_t>(text[0]));
  std::memset(text, 0, sizeof text);
  vx::QMGetFootprintPartNumber(text);
  std::memcpy(r + 4 * 42, text, 12);
  wrWord(r, 45, 0);
  for (std::int32_t k = 0; k <= _OnLineRevisionCount && k < kMaxRevisions; ++k) {
    wrWord(r, 46 + 3 * k, _SysCurRevisionVal[k][0]);
    wrWord(r, 47 + 3 * k, _SysCurRevisionVal[k][1]);
    wrWord(r, 48 + 3 * k, static_cast<std::uint32_t>(GenRedundantCRC(k)));
  }
}

void InvalidateCompatableData() {
  std::memset(_VornRedCompatibleArray, 0, 1252);
  std::memset(_VornRedCompatibleOtherArray, 0, sizeof _VornRedCompatibleOtherArray);
}

std::int32_t IsCompatibleSyscon(std::int32_t mode) {
  std::uint8_t* r = own();
  wrWord(r, 0, kSysconHello);
  wrWord(r, 1, 0);
  wrWord(r, 2, 0);
  wrWord(r, 3, 0);
  giveSystemStatus();
  if (!waitPartnerWord(0, kBackupHello, mode == 1 ? 50 : 3000)) return handshakeTimedOut();
  wrWord(r, 1, kSysconStep);
  if (!waitPartnerWord(1, kBackupStep, 100)) return handshakeTimedOut();
  EnableFailoverIntr();

  std::uint32_t flags = 0;
  if (mode == 0) {
    if (SetSyscon_Backup() != 0) flags = 1;
  } else {
    ResetDRCommsCheck();
  }
  if (std::memcmp(r + 4 * 42, partner() + 4 * 42, 12) != 0) {
    report("CPU: SysCon  -  Status: ** Backup footprint mismatch2 **!");
    flags += 0x004;
    OLC_SyncAlarm |= 0x001;
  } else if (rdWord(r, 41) != rdWord(partner(), 41)) {
    report("CPU: SysCon  -  Status: ** Backup footprint mismatch1 **!");
    flags += 0x002;
    OLC_SyncAlarm |= 0x001;
  }
  bool refused = false;
  // Differing applications are marked only with the backup taken on: a refused one runs nothing
  // here, and the tune-change log this controller keeps while it runs the plant alone must not
  // pause for it. A backup of the same application ends any such mark, taken on or not.
  std::uint32_t appsMatch = 1;
  if (!sameText(OSReleaseDate, partner(), 25, 16)) {
    report("CPU: SysCon  -  Status: ** Backup OSReleaseDate mismatch **!");
    flags += 0x020;
    OLC_SyncAlarm |= 0x002;
    refused = true;
  } else if (!sameText(OSVersionNumber, partner(), 30, 16)) {
    report("CPU: SysCon  -  Status: ** Backup OSVersion mismatch **!");
    flags += 0x010;
    OLC_SyncAlarm |= 0x002;
    refused = true;
  } else if (sameText(_uvMOEDATE, partner(), 10, 24)) {
    CurrentAppsMatch = 1;
  } else {
    appsMatch = 0;
    flags += static_cast<std::uint32_t>(CheckOLCCompatible());
  }
  if (!refused && flags == 0) {
    CurrentAppsMatch = appsMatch;
    static_cast<void>(RedMemoryUpdateMaster());
    report("CPU: SysCon  -  Status: ** Backup Ready **!");
    TempBackupCpuStatus = 0;
    wrWord(r, 4, CurrentAppsMatch);
    wrWord(r, 3, kCompatibleWord);
    if (mode == 0) BackupCpuStatus = 0;
    giveSystemStatus();
    return 0;
  }
  BackupCpuStatus = -1;
  report("CPU: SysCon  -  Status: ** Backup not running **!");
  wrWord(r, 4, flags);
  wrWord(r, 3, kIncompatibleWord);
  giveSystemStatus();
  return 0;
}

std::int32_t CheckOLCCompatible() {
  if (_SYS_INFO_QMC_OL_EN != 1) {
    QMLogOLCEvent("CPU: SysCon  -  OLC not allowed, ZED permissive not set", 1);
    OLC_SyncAlarm |= 0x008;
    return 0x040;
  }
  if (_SysBaselineVal[0] == 0 && _SysBaselineVal[1] == 0) {
    QMLogOLCEvent("CPU: SysCon  -  OLC not allowed, Baseline not set", 1);
    OLC_SyncAlarm |= 0x010;
    return 0x080;
  }
  if (_SysBaselineVal[0] != rdWord(partner(), 35) || _SysBaselineVal[1] != rdWord(partner(), 36)) {
    QMLogOLCEvent("CPU: SysCon  -  OLC not allowed, Baselines do not match", 1);
    OLC_SyncAlarm |= 0x010;
    return 0x080;
  }
  // A revision count outside the record's entries names no revision: the blocks cannot match.
  bool compatible = partnerRevisionCountValid() && _OnLineRevisionCount >= 0 && _OnLineRevisionCount < kMaxRevisions;
  if (compatible) {
    const auto theirs = static_cast<std::int32_t>(rdWord(partner(), 37));
    const std::int32_t n = theirs < _OnLineRevisionCount ? theirs : _OnLineRevisionCount;
    compatible = _SysCurRevisionVal[n][0] == rdWord(partner(), 46 + 3 * n) &&
                 _SysCurRevisionVal[n][1] == rdWord(partner(), 47 + 3 * n) &&
                 static_cast<std::uint32_t>(GenRedundantCRC(n)) == rdWord(partner(), 48 + 3 * n);
  }
  if (!compatible) {
    QMLogOLCEvent("CPU: SysCon  -  REVISION blocks are not compatible", 1);
    OLC_SyncAlarm |= 0x040;
    return 0x100;
  }
  return 0;
}

std::int32_t IsCompatibleBackup(std::int32_t mode) {
  std::uint8_t* r = own();
  copyRefused = false;
  // The syscon copies only after this hello: packets counted before it (an earlier copy in this
  // load, a replay) say nothing of the copy this check is to judge, whose start or end may be lost.
  ClearResyncReceiver();
  wrWord(r, 0, kBackupHello);
  wrWord(r, 1, 0);
  giveSystemStatus();
  if (!waitPartnerWord(0, kSysconHello, 3000)) return handshakeTimedOut();
  wrWord(r, 9, 0);
  wrWord(r, 1, kBackupStep);
  if (!waitPartnerWord(1, kSysconStep, 100)) return handshakeTimedOut();
  VornDrRuningAlone = 0;
  EnableFailoverIntr();

  if (mode == 0) {
    if (SetSyscon_Backup() != 0) return 0;
  } else {
    const std::uint16_t partnerHealth = CpuSlot == 1 ? 0x0001 : 0x0002;
    if ((QMIO_fpgaRdUint16(kRedStatus) & partnerHealth) == 0) {
      SetCCFault();
      report("Backup CPU failed, check DR crisscross connections!");
      return -1;
    }
    QMIO_fpgaWrUint16(kRedService, 0);
    QMOS_SleepMillisec(20);
    setControlBits(0x0001, 0);
  }
  std::uint32_t verdict = 0;
  for (int poll = 0;; ++poll) {
    verdict = rdWord(partner(), 3);
    if (verdict == kCompatibleWord || verdict == kIncompatibleWord) break;
    // The syscon sends its verdict once and, its copy sent, may have taken the pairing into
    // service: without the verdict a store the copy began to change, or one a living syscon
    // believes copied, is no more confirmed than one found incomplete. Only a backup whose syscon
    // is gone before any packet came keeps its store as it was before the check.
    if (poll == 1999) return ResyncReceiverTouched() || TestSysCon() != 1 ? refuseUnconfirmedCopy() : -1;
    QMOS_SleepMillisec(10);
    if (TestSysCon() == 1) {
      QMOS_SleepMillisec(10);
      if (TestSysCon() == 1) {
        // Asking for the copy again, the role means the syscon is gone: no verdict will come, and
        // the role is not to be held for the rest of the wait.
        if (BackupCopyIncomplete != 0) return -1;
        // A copy the syscon began before it went is never finished: the role is not to be run on
        // it for the rest of the wait.
        if (ResyncReceiverTouched()) return refuseUnconfirmedCopy();
        setControlBits(0x0001, 0);
      }
    }
  }
  if (verdict == kCompatibleWord) {
    CurrentAppsMatch = rdWord(partner(), 4);
    if (CurrentAppsMatch != 1 && VerifyTunableRange() != 0) return -1;
    if (IncorrectResyncPacketCounter == 0 && ResyncStartPacketRecieved == 1 && ResyncEndPacketRecieved == 1) {
      report("CPU: Backup  -  Status: ** Backup Ready **!");
      TempBackupCpuStatus = 0;
      EndBackupCopy();
      return 0;
    }
    report("CPU: Backup  -  Status: ** Backup Failed to resync, see log.txt for more details**!");
    QMLogMsg("Resync was incomplete because backup controller did not recieve some MR_X values from the Syscon. "
             "Please re-check the ethernet connection\n");
    char line[128];
    std::snprintf(line, sizeof line,
                  "IncorrectResyncPacketCounter=%d,ResyncStartPacketRecieved=%d,ResyncEndPacketRecieved=%d\n",
                  static_cast<int>(IncorrectResyncPacketCounter), static_cast<int>(ResyncStartPacketRecieved),
                  static_cast<int>(ResyncEndPacketRecieved));
    QMLogMsg(line);
    return refuseUnconfirmedCopy();
  }
  const std::uint32_t bits = rdWord(partner(), 4);
  if (bits & 0x001) report("CPU: Backup  -  Status: ** Backup SYSCON Test failed **!");
  if (bits & 0x002) report("CPU: Backup  -  Status: ** Footprint Mismatch1 **!");
  if (bits & 0x004) report("CPU: Backup  -  Status: ** Footprint Mismatch2 **!");
  if (bits & 0x008) report("CPU: Backup  -  Status: ** Applicaton Mismatch **!");
  if (bits & 0x010) report("CPU: Backup  -  Status: ** OSVersion Mismatch **!");
  if (bits & 0x020) report("CPU: Backup  -  Status: ** OSReleaseDate Mismatch **!");
  if (bits & 0x040) QMLogOLCEvent("CPU: Backup  -  OLC not allowed, ZED permissive not set", 1);
  if (bits & 0x080) QMLogOLCEvent("CPU: Backup  -  OLC not allowed, Baseline do not match", 1);
  if (bits & 0x100) QMLogOLCEvent("CPU: Backup  -  REVISION blocks are not compatible", 1);
  return -1;
}

namespace {
template <typename Range, typename Value>
std::int32_t verifyRanges(const Range* table, std::int32_t count, std::int32_t* direction, Value (*read)(const Range&)) {
  std::int32_t result = 0;
  auto fault = [&](const Range& r, std::int32_t way) {
    char name[kFullNameBytes] = {};
    // The variable table holds the tunable's range record, not the value it points at.
    static_cast<void>(get_block_name(&r, name));
    char line[kFullNameBytes + 48];
    std::snprintf(line, sizeof line, "CPU: Backup - Block %s: Tunable out of range", name);
    QMLogOLCEvent(line, 1);
    *direction = way;
    result = -1;
  };
  for (std::int32_t k = 0; k < count; ++k) {
    const Range& r = table[k];
    const Value v = read(r);
    // A real that is no number lies in no range: it counts as above it.
    if (!(v <= static_cast<Value>(r.maximum))) fault(r, 1);
    if (v < static_cast<Value>(r.minimum)) fault(r, -1);
  }
  return result;
}
}  // namespace

std::int32_t VerifyRealTunableRange(std::int32_t* direction) {
  return verifyRanges<RealTunableRange, float>(_an_tune, _numEEATUNE, direction,
                                               [](const RealTunableRange& r) { return *r.value; });
}
std::int32_t VerifyIntTunableRange(std::int32_t* direction) {
  return verifyRanges<IntTunableRange, std::int32_t>(_int_tune, _numEEITUNES, direction,
                                                     [](const IntTunableRange& r) { return *r.value; });
}
std::int32_t VerifyTimerTunableRange(std::int32_t* direction) {
  return verifyRanges<TimerTunableRange, std::uint32_t>(_tmr_tune, _numEETTUNES, direction,
                                                        [](const TimerTunableRange& r) { return r.value->sec; });
}

std::int32_t VerifyTunableRange() {
  std::int32_t direction = 0;
  std::int32_t result = 0;
  if (VerifyRealTunableRange(&direction) != 0) {
    BackupCpuStatus = -1;
    OLC_SyncAlarm |= 0x400;
    result = -1;
  }
  if (VerifyIntTunableRange(&direction) != 0) {
    BackupCpuStatus = -1;
    OLC_SyncAlarm |= 0x800;
    result = -1;
  }
  if (VerifyTimerTunableRange(&direction) != 0) {
    BackupCpuStatus = -1;
    OLC_SyncAlarm |= 0x1000;
    result = -1;
  }
  return result;
}

std::int32_t IsBlockTouchable(std::uint32_t stampHigh, std::uint32_t stampLow) {
  if (VmeMasterController != 0 || !partnerRevisionCountValid()) return 0;
  const auto n = static_cast<std::int32_t>(rdWord(partner(), 37));
  if (n >= _OnLineRevisionCount) return 0;
  const std::uint32_t* ref = n == 0 ? _SysBaselineVal : _SysCurRevisionVal[n];
  if (stampHigh != ref[0]) return stampHigh > ref[0] ? 1 : 0;
  return stampLow > ref[1] ? 1 : 0;
}

void PrintBaselineRevisionInfo() {}

// ---- status record -------------------------------------------------------------------------------

void VornRedSendStatusValues() {
  static std::uint32_t calls = 0;
  std::uint8_t* s = myStatus();
  wrWord(s, 0, kStatusTag);
  wrWord(s, 1, rdWord(s, 1) + 1);
  wrWord(s, 2, rdWord(s, 2) + 1);
  wrWord(s, 3, 0x64021146u);
  const std::uint32_t t = vx::QMGetTimer();
  wrWord(s, 4, (t - ClkSync[1]) & 0xFFFFFFu);
  ClkSync[3] = t;
  wrWord(s, 5, OLC_SyncAlarm);
  wrWord(s, 6, 0);
  wrWord(s, 7, static_cast<std::uint32_t>(BackupCpuStatus));
  wrWord(s, 8, _MajorTickComming == 1 ? 1 : 0);
  wrWord(s, 9, kRunningMarker);
  wrWord(s, 10, static_cast<std::uint32_t>(QMIO_fpgaRdUint16(kRedFrameTimer) >> 1));
  wrWord(s, 11, QMIO_fpgaRdUint16(kRedStatus));
  wrWord(s, 12, vx::QNGetDipSw());
  wrWord(s, 13, QMIO_fpgaRdUint16(kRedControl));
  wrWord(s, 14, IamSysconCnt);
  static_cast<void>(QMOS_SignalSemaphore(_SyncStatus));

  if (VmeMasterController == 1 && BackupCpuStatus == 0) {
    QMtNetYieldEnable(0);
    if (ExpectSyncMessage == 0) QMtNetYieldDisable();
  } else if (VmeMasterController == 0 && ExpectSyncMessage == 0) {
    QMtNetYieldEnable(1);
    QMtNetYieldDisable();
  }

  if (ApplicationRunning != 1) {
    calls = 0;
    return;
  }
  if (++calls < 2) return;
  calls = 0;
  const int key = vx::intLock();
  OtherIsSysconCnt = rdWord(_ReceivedStatusVals, 14);
  const std::uint32_t health = rdWord(_ReceivedStatusVals, 11), dip = rdWord(_ReceivedStatusVals, 12),
                      control = rdWord(_ReceivedStatusVals, 13);
  for (int w = 11; w <= 14; ++w) wrWord(_ReceivedStatusVals, w, 0);
  vx::intUnlock(key);
  static_cast<void>(RealTimeDRChecks(health, dip, control));
}

namespace {
std::uint32_t noBackupCount = 0;     // records reporting no usable pairing
void clearCompatibility() { InvalidateCompatableData(); }
}  // namespace

void ReceiveStatusValues(std::int32_t length) {
  // The receive buffer keeps the earlier record past the bytes of this frame, so a short record is
  // not taken: it counts as missing, and the yield window runs out as it would without one. Once the
  // frame reaches the register words, all four are cleared, so that the cross check reads no record
  // rather than old and new words side by side.
  if (length < static_cast<std::int32_t>(sizeof _ReceivedStatusVals)) {
    if (length > 4 * 11) {
      const int key = vx::intLock();
      for (int w = 11; w <= 14; ++w) wrWord(_ReceivedStatusVals, w, 0);
      vx::intUnlock(key);
    }
    return;
  }
  QMtNetYieldDisable();
  if (ExpectSyncMessage == 0) ++QMDB_ExpectSyncError;
  ExpectSyncMessage = 0;
  const std::uint8_t* in = _ReceivedStatusVals;
  if (rdWord(in, 0) != kStatusTag) ++QMDB_StatusValsError;
  const auto word7 = static_cast<std::int32_t>(rdWord(in, 7));

  if (VmeMasterController == 1) {
    VornMFT_ClockSetOff();
    const std::uint32_t counter = rdWord(in, 1);
    int step = 4;
    if (counter == zReceivedBackupWatchdog) {
      step = 5;
      if (_ReceivedTimeout1++ > 100) {
        if (BackupCpuLocalValue == 0) {
          BackupCpuLocalValue = 1;
          clearCompatibility();
        }
        BackupCpuStatus = -1;
        step = 6;
      }
    } else {
      zReceivedBackupWatchdog = counter;
      _ReceivedTimeout1 = 0;
      BackupCpuLocalValue = 0;
    }
    if (step == 4) {
      step = 5;
      if (BackupCpuStatus == -1 && TempBackupCpuStatus == 0) {
        if (TempCounterBackupFail++ > 50) {
          TempBackupCpuStatus = -1;
          TempCounterBackupFail = 0;
          BackupCpuStatus = 0;
          ActCorrReloadResync();
        } else {
          step = 6;
        }
      }
    }
    if (step == 5 && BackupCpuStatus == 0) {
      if (word7 == -1) {
        if (_ReceivedTimeout2++ > 10) {
          BackupCpuStatus = -1;
          clearCompatibility();
        }
      } else {
        _ReceivedTimeout2 = 0;
      }
      return;
    }
    const std::uint32_t alarms = rdWord(in, 5);
    if (alarms != 0) {
      OLC_SyncAlarm |= alarms & (0x400u | 0x800u | 0x1000u);
      wrWord(_ReceivedStatusVals, 5, 0);
    }
    return;
  }

  static_cast<void>(VornMFT_ClockSync(0));
  const std::uint32_t counter = rdWord(in, 2);
  if (counter == zReceivedSYSCONWatchdog) {
    if (_ReceivedTimeout++ > 100) {
      if (BackupCpuLocalValue == 0) {
        BackupCpuLocalValue = 1;
        clearCompatibility();
      }
      if (QMDB_RedundantFlt5[0] == 0) {
        QMDB_RedundantFlt5[0] = 1;
        QMDB_RedundantFlt5[1] = static_cast<std::int32_t>(counter);
        QMDB_RedundantFlt5[2] = static_cast<std::int32_t>(zReceivedSYSCONWatchdog);
        QMDB_RedundantFlt5[3] = static_cast<std::int32_t>(_ReceivedTimeout);
      }
      ShutdownBackupCPU(5);
    }
  } else {
    // A controller that took itself out of service stays out for this run: the syscon's records
    // coming back neither release its outputs nor put it back into the pairing.
    const bool inService = ApplicationRunning == 1;
    if (BackupCpuLocalValue != 0 && inService) io_lock(0x8000);
    zReceivedSYSCONWatchdog = counter;
    _ReceivedTimeout = 0;
    BackupCpuLocalValue = 0;
    if (BackupCpuStatus != 0) {
      // The syscon's word says its pairing is in service; this controller's copy of the store,
      // found incomplete, is no part of it.
      if (BackupCopyIncomplete == 0 && inService) BackupCpuStatus = word7;
    } else if (word7 == -1) {
      if (noBackupCount++ > 10) {
        if (QMDB_RedundantFlt4[0] == 0) {
          QMDB_RedundantFlt4[0] = 1;
          QMDB_RedundantFlt4[2] = static_cast<std::int32_t>(counter);
          QMDB_RedundantFlt4[3] = static_cast<std::int32_t>(noBackupCount);
        }
        ShutdownBackupCPU(4);
      }
    } else {
      noBackupCount = 0;
    }
  }
  if (_MFTNotSync > 20) {
    SetRGFrameCounts();
    _MFTNotSync = 0;
  }
  if (rdWord(in, 8) == 1) {
    if (_MajorTickComming == 1) {
      ++_MFTInSync;
      _MFTNotSync = 0;
    } else {
      _MFTInSync = 0;
      ++_MFTNotSync;
    }
  }
}

void ForgetLastRunStatusExchange() {
  for (std::int32_t& step : DiagnosticTest) step = -1;
  TempBackupCpuStatus = -1;
  zReceivedBackupWatchdog = zReceivedSYSCONWatchdog = 0;
  _ReceivedTimeout1 = _ReceivedTimeout = _ReceivedTimeout2 = TempCounterBackupFail = BackupCpuLocalValue = 0;
  noBackupCount = 0;
  std::memset(_ReceivedStatusVals, 0, sizeof _ReceivedStatusVals);
}

void QMDB_ShowInit() {
  vx::printf("QMDB_LatchAE_Error          = %d\n", static_cast<int>(QMDB_LatchAE_Error));
  vx::printf("QMDB_StatusValsError        = %d\n", static_cast<int>(QMDB_StatusValsError));
  vx::printf("QMDB_ExpectSyncError        = %d\n", static_cast<int>(QMDB_ExpectSyncError));
  const std::int32_t* f[3] = {QMDB_RedundantFlt4, QMDB_RedundantFlt5, QMDB_RedundantFlt6};
  for (int k = 0; k < 3; ++k)
    vx::printf("QMDB_RedundantFlt%d          = %d, %d, %d, %d, %d\n", k + 4, f[k][0], f[k][1], f[k][2], f[k][3], f[k][4]);
}

void QMDB_ClearInit() {
  QMDB_LatchAE_Error = QMDB_StatusValsError = QMDB_ExpectSyncError = 0;
  std::memset(QMDB_RedundantFlt4, 0, sizeof QMDB_RedundantFlt4);
  std::memset(QMDB_RedundantFlt5, 0, sizeof QMDB_RedundantFlt5);
  std::memset(QMDB_RedundantFlt6, 0, sizeof QMDB_RedundantFlt6);
}
