/*
 * Judges whether the two controllers of a pair still agree, and takes this one out of service when
 * it has to yield. The status sender hands the partner's register words to RealTimeDRChecks and
 * clears them as it reads, so three zeros mean that no new record came. That function filters lost
 * records, health bits, DIP switches and role bits over several rounds, while RunTimeDRChecks
 * watches the local status register. Disputes are settled by comparing IamSysconCnt with
 * OtherIsSysconCnt, the rounds each side has held the role, and the loser goes through
 * ShutdownBackupCPU.
 */
#include "redundancy/VornRedDiag.h"

#include <cstring>

#include "drivers/driverlink.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/masterclock.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "executive/ttytask.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/identity.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed_init.h"

// DRCommsWorking starts at 1 so that the first loss of the link is counted and reported; while it
// is 0, further misses are not.
std::uint32_t DR_DiagnosticFault = 0, WaitingForIntervention = 0, DRCommsWorking = 1, CC_DO8_ReadbackFault = 0,
              WDTimeout = 0, CCFault = 0, DipSwitchAlarm = 0, DRDiagStartGood = 0, EthDebounce = 0, CommMisses = 0,
              CCFaultRstDelay = 0, IamSysconCnt = 0, OtherIsSysconCnt = 0;
std::uint32_t QMDB_CommMisses1 = 0, QMDB_CommMissesMax = 0;
// Each record keeps the first occurrence of its fault: element 0 becomes 1 when it is filled, and
// later faults leave it alone until QMDB_ClearDiag.
std::int32_t QMDB_RedundantFlt1[7] = {}, QMDB_RedundantFlt2[6] = {}, QMDB_RedundantFlt3[6] = {};

namespace {

std::uint32_t CCRelayFilter = 0;
bool healthMessageArmed = true;
// 255 lies outside the partner's masked range of 0 to 15, so the first comparison always leads to
// a verdict.
std::uint16_t MyDipSwRegZ1 = 255, OtherDipSwRegZ1 = 255;
std::int32_t StatusZ1 = 0;
std::uint32_t SCRelayFilter = 0;
bool sysconMessageArmed = true;
bool watchdogSeen = false;
std::uint32_t partnerHealthFilter = 0;
bool shutdownReported = false;

void report(const char* text) { SendAppState(kStateInfo, text); }

// The DIP verdict of the pair: 0 good, -1 bad (reported).
std::int32_t dipVerdict(std::uint32_t mine, std::uint32_t theirs) {
  const char* bad = nullptr;
  const std::uint32_t a = mine & 7u, b = theirs & 7u;
  // Bit 3 must agree, and the low three bits must be 1 and 2 in either order: 9 with 10 passes, 1
  // with 10 fails on bit 3.
  if ((mine & 8u) != (theirs & 8u)) bad = "DIP switch network settings for DR comm ports don't match!";
  else if ((a == 1 && b == 2) || (a == 2 && b == 1)) bad = nullptr;
  else if (a == 1 && b == 1) bad = "DIP switches set both units as Primary!";
  else if (a == 2 && b == 2) bad = "DIP switches set both units as Secondary!";
  else bad = "Check DIP switch settings, they are incorrect!";
  if (bad != nullptr) {
    report(bad);
    DipSwitchAlarm = 1;
    return -1;
  }
  // StatusZ1 still holds the previous verdict, as the caller stores the new one only after the
  // return. The recovery is therefore reported only after a bad verdict.
  if (StatusZ1 == -1) {
    DipSwitchAlarm = 0;
    report("DIP switch settings are OK");
  }
  return 0;
}

}  // namespace

std::int32_t RealTimeDRChecks(std::uint32_t partnerHealth, std::uint32_t partnerDip, std::uint32_t partnerControl) {
  if (partnerHealth == 0 && partnerDip == 0 && partnerControl == 0) {
    EthDebounce = 0;
    if (TestSysCon() == 1 && IamSysconCnt != 0xFFFFFFFFu) ++IamSysconCnt;
    if (DRCommsWorking != 1) return -1;
    ++CommMisses;
    ++QMDB_CommMisses1;
    if (CommMisses > QMDB_CommMissesMax) QMDB_CommMissesMax = CommMisses;
    // The 16th miss in a row ends the pairing once the checks have passed in full, but only the
    // 200th before that, which gives a starting pair time to settle.
    if (!((CommMisses > 15 && DRDiagStartGood == 1) || (CommMisses > 199 && DRDiagStartGood == 0))) return -1;
    BackupCpuStatus = -1;
    DRCommsWorking = 0;
    CommMisses = 16;
    CurrentAppsMatch = 1;
    report(" ** DR units are not communicating! **");
    const std::int32_t syscon = TestSysCon();
    if (QMDB_RedundantFlt3[0] == 0) {
      const std::int32_t snap[6] = {1, static_cast<std::int32_t>(DRCommsWorking), static_cast<std::int32_t>(CommMisses),
                                    static_cast<std::int32_t>(IamSysconCnt), static_cast<std::int32_t>(OtherIsSysconCnt),
                                    syscon};
      std::memcpy(QMDB_RedundantFlt3, snap, sizeof snap);
    }
    // With the link silent, the role holder runs on unless its count is the lower one; the other
    // side stops.
    if (syscon == 1 && IamSysconCnt >= OtherIsSysconCnt) return 0;
    report("Shutting down Backup CPU, check DR port 4 comms cable!");
    ShutdownBackupCPU(3);
    return 0;
  }

  CommMisses = 0;
  ++EthDebounce;
  // The link counts as working from the fifth record in a row. EthDebounce is then held at 5, so
  // later rounds pass at once and the count cannot run up.
  if (EthDebounce <= 4 || IoLockAsserted == 1) return 0;
  DRCommsWorking = 1;
  EthDebounce = 5;

  bool healthGood = false;
  const std::uint32_t mine = QMIO_fpgaRdUint16(kRedStatus) & 3u, theirs = partnerHealth & 3u;
  if (mine == theirs) {
    CCRelayFilter = 0;
    // The 32nd matching round clears CCFault and makes healthGood true. Up to four mismatches in a
    // row do not restart this count; the fifth does.
    if (++CCFaultRstDelay > 31) {
      CCFaultRstDelay = 32;
      CCFault = 0;
      healthMessageArmed = true;
      healthGood = true;
    }
  } else if (++CCRelayFilter > 4) {
    CCRelayFilter = 5;
    CCFaultRstDelay = 0;
    CCFault = 1;
    // Strictly greater: on equal counts this controller yields instead of running on.
    if (IamSysconCnt > OtherIsSysconCnt) {
      if (healthMessageArmed) report("Health status mismatch, check DR crisscross connections!");
      healthMessageArmed = false;
    } else {
      if (ApplicationRunning == 1) {
        report("Health status mismatch");
        report("Shutting down the CPU, check DR crisscross connections!");
      }
      if (QMDB_RedundantFlt2[0] == 0) {
        const std::int32_t snap[6] = {1, static_cast<std::int32_t>(mine), static_cast<std::int32_t>(theirs),
                                      static_cast<std::int32_t>(CCRelayFilter), static_cast<std::int32_t>(IamSysconCnt),
                                      static_cast<std::int32_t>(OtherIsSysconCnt)};
        std::memcpy(QMDB_RedundantFlt2, snap, sizeof snap);
      }
      ShutdownBackupCPU(2);
    }
  }

  const auto myDip = static_cast<std::uint16_t>(vx::QNGetDipSw() & 0xFFFFu);
  const auto otherDip = static_cast<std::uint16_t>(partnerDip & 15u);
  std::int32_t dip = StatusZ1;
  // The verdict is worked out only when a switch changes. Otherwise StatusZ1 carries it on, so a
  // bad setting keeps holding back DRDiagStartGood without a new message each round.
  if (myDip != MyDipSwRegZ1 || otherDip != OtherDipSwRegZ1) {
    MyDipSwRegZ1 = myDip;
    OtherDipSwRegZ1 = otherDip;
    dip = dipVerdict(myDip, otherDip);
    StatusZ1 = dip;
  }

  const std::uint16_t control = QMIO_fpgaRdUint16(kRedControl);
  const bool mineSyscon = (control & 0x000C) == 0x000C, theirsSyscon = (partnerControl & 0xC) == 0xC;
  if (mineSyscon) {
    if (IamSysconCnt != 0xFFFFFFFFu) {
      // While this controller's count is 5 or less the partner's is ignored, so that one new to
      // the role is not outranked by the partner's older count.
      if (IamSysconCnt <= 5) OtherIsSysconCnt = 0;
      ++IamSysconCnt;
    }
  } else {
    IamSysconCnt = 0;
  }
  if (!theirsSyscon) OtherIsSysconCnt = 0;
  if (mineSyscon && theirsSyscon) {
    // Four rounds of a double claim are let pass; the fifth is a fault. The higher count then runs
    // on without its backup, and the other side shuts down.
    if (++SCRelayFilter <= 4) return -1;
    SCRelayFilter = 5;
    CCFault = 1;
    CCFaultRstDelay = 0;
    if (IamSysconCnt > OtherIsSysconCnt) {
      if (sysconMessageArmed) {
        BackupCpuStatus = -1;
        CurrentAppsMatch = 1;
        report("Backup CPU failed, check DR crisscross connections!");
      }
      sysconMessageArmed = false;
      return -1;
    }
    if (ApplicationRunning == 1) {
      report("Both units think they are the Syscon!");
      report("Shutting down the CPU, check DR crisscross connections!");
    }
    if (QMDB_RedundantFlt1[0] == 0) {
      const std::int32_t snap[7] = {1, static_cast<std::int32_t>(VmeMasterController), control, 1, 1,
                                    static_cast<std::int32_t>(IamSysconCnt), static_cast<std::int32_t>(OtherIsSysconCnt)};
      std::memcpy(QMDB_RedundantFlt1, snap, sizeof snap);
    }
    ShutdownBackupCPU(1);
    return -1;
  }
  if (mineSyscon != theirsSyscon) {
    SCRelayFilter = 0;
    sysconMessageArmed = true;
  } else {
    // Shares its filter with the double claim above; only a round with exactly one role holder
    // resets it and arms the message again.
    if (++SCRelayFilter >= 5) {
      SCRelayFilter = 5;
      if (sysconMessageArmed) report("Neither unit thinks it is the Syscon!");
      sysconMessageArmed = false;
      return -1;
    }
  }
  // Needs matching health for long enough and a good DIP verdict. From then on 16 misses, no
  // longer 200, end the pairing.
  if (!healthGood || dip != 0) return -1;
  DRDiagStartGood = 1;
  return 0;
}

void RunTimeDRChecks() {
  const bool watchdog = (QMIO_fpgaRdUint16(kRedStatus) & 0x4000) != 0;
  if (watchdog && !watchdogSeen) WDTimeout = 1;
  if (!watchdog) WDTimeout = 0;
  watchdogSeen = watchdog;
  if (BackupCpuStatus != 0 || IoLockAsserted == 1) return;
  // The hardware has given the role but VmeMasterController has not followed, so this controller
  // stops. The shutdown leaves VmeMasterController at 0, which also skips the partner check below.
  if (TestSysCon() == 1 && VmeMasterController == 0) ShutdownBackupCPU(7);
  if (VmeMasterController == 1) {
    // Slot 1 watches the secondary's health bit and slot 14 the primary's; any other slot has none
    // to watch. The 13th low reading in a row ends the pairing but leaves this controller running.
    const std::uint16_t bit = CpuSlot == 1 ? 0x0001 : CpuSlot == 14 ? 0x0002 : 0;
    if (bit == 0 || (QMIO_fpgaRdUint16(kRedStatus) & bit) != 0) {
      partnerHealthFilter = 0;
    } else if (++partnerHealthFilter > 12) {
      BackupCpuStatus = -1;
    }
  }
}

// Stops the controller that calls it, whichever role it holds. The reason is only printed, and
// only while the application still runs; a repeated call locks again but reports nothing more
// until ForgetLastRunDiagnostics.
void ShutdownBackupCPU(std::int32_t reason) {
  io_lock(0x7FFF);
  BackupCpuStatus = -1;
  QMIO_fpgaWrUint16(kRedService, 2);
  if (ApplicationRunning == 1) {
    static_cast<void>(vx::QMClkConnect(RgSchedDoNotRun, 0));
    vx::printf("ShutdownBackupCPU() called #%d\n", reason);
  }
  ApplicationRunning = 0;
  VmeMasterController = 0;
  if (!shutdownReported) {
    shutdownReported = true;
    CurrentAppState = kStateNotRunning;
    SendAppState(kStateNotRunning, "Application is NOT running");
  }
}

// Clears the partner's register words, so that values from before the role change are not judged,
// and sets the counts to 1 and 0 in favour of the new role holder.
void ResetDRdiags(std::int32_t gained) {
  for (int w = 11; w <= 14; ++w) wrWord(_ReceivedStatusVals, w, 0);
  IamSysconCnt = gained == 1 ? 1 : 0;
  OtherIsSysconCnt = gained == 1 ? 0 : 1;
}

void GetDiagnosticStatus(std::uint32_t out[7]) {
  out[0] = DR_DiagnosticFault;
  out[1] = WaitingForIntervention;
  // Inverted, so that a nonzero word stands for a raised condition here as in the others.
  out[2] = DRCommsWorking == 0 ? 1 : 0;
  out[3] = CC_DO8_ReadbackFault;
  out[4] = WDTimeout;
  out[5] = CCFault;
  out[6] = DipSwitchAlarm;
}

// Clearing DRDiagStartGood gives a backup that joins later the long allowance of 200 misses again.
void ResetDRCommsCheck() {
  CommMisses = 0;
  DRCommsWorking = 1;
  DRDiagStartGood = 0;
  EthDebounce = 0;
}
void SetDiagnosticFault(std::uint32_t value) { DR_DiagnosticFault = value; }
void SetCCFault() {
  CCFault = 1;
  // Without this a count already near 32 would clear the fault after a few matching rounds.
  CCFaultRstDelay = 0;
}
void TestCCDO8RBFault(std::uint32_t value) { CC_DO8_ReadbackFault = value; }
// Equal counts answer 0.
std::int32_t WasILastSyscon() { return OtherIsSysconCnt < IamSysconCnt ? 1 : 0; }

void ForgetLastRunDiagnostics() {
  DR_DiagnosticFault = WaitingForIntervention = WDTimeout = CCFault = DipSwitchAlarm = 0;
  DRCommsWorking = 1;
  DRDiagStartGood = EthDebounce = CommMisses = CCFaultRstDelay = IamSysconCnt = OtherIsSysconCnt = 0;
  CCRelayFilter = SCRelayFilter = partnerHealthFilter = 0;
  healthMessageArmed = sysconMessageArmed = true;
  // Forces a new DIP verdict in the next run. With StatusZ1 at 0, a good one is not reported as a
  // recovery.
  MyDipSwRegZ1 = OtherDipSwRegZ1 = 255;
  StatusZ1 = 0;
  watchdogSeen = false;
  // Each run that leaves service says so once: a new run has reported itself running.
  shutdownReported = false;
}

void QMDB_ShowDiag() {
  vx::printf("QMDB_CommMisses1            = %d\n", static_cast<int>(QMDB_CommMisses1));
  vx::printf("QMDB_CommMissesMax          = %d\n", static_cast<int>(QMDB_CommMissesMax));
  const std::int32_t* a = QMDB_RedundantFlt1;
  vx::printf("QMDB_RedundantFlt1          = %d, %d, %d, %d, %d, %d, %d\n", a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  a = QMDB_RedundantFlt2;
  vx::printf("QMDB_RedundantFlt2          = %d, %d, %d, %d, %d, %d\n", a[0], a[1], a[2], a[3], a[4], a[5]);
  a = QMDB_RedundantFlt3;
  vx::printf("QMDB_RedundantFlt3          = %d, %d, %d, %d, %d, %d\n", a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Zeroing element 0 of each record lets the next fault of its kind be captured.
void QMDB_ClearDiag() {
  QMDB_CommMisses1 = QMDB_CommMissesMax = 0;
  std::memset(QMDB_RedundantFlt1, 0, sizeof QMDB_RedundantFlt1);
  std::memset(QMDB_RedundantFlt2, 0, sizeof QMDB_RedundantFlt2);
  std::memset(QMDB_RedundantFlt3, 0, sizeof QMDB_RedundantFlt3);
}
