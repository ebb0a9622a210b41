/*
 * Steers the backup's frame timer towards the system controller's and follows role changes made by
 * the hardware. VornMFT_ClockStart notes in ClkSync[1] when the current frame began. When a status
 * record arrives, VornMFT_ClockSync compares how far into the frame that was with the offset the
 * partner sent, and leaves a correction in MFTBiasVal for the next VornMFT_ClockStart to load.
 * ExpectSyncMessage, set here and cleared by the record's receiver, shows up a record that did not
 * come. HandleFailover brings VmeMasterController into line with the role bits.
 */
#include "redundancy/VornRed.h"

#include <cstring>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/runwords.h"
#include "executive/ttytask.h"
#include "image/board.h"
#include "image/fpga.h"
#include "platform/qmosproc.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"

std::uint32_t ClkSync[5] = {};
std::uint32_t ExpectSyncMessage = 0;
std::int32_t MFTBiasVal = 0;
std::int32_t _Adj_DTimeVorn = 160, _Adj_DTime = 0, _Adj_DVTime1 = 1000, _Adj_DVTime2 = 100, _Adj_DVTime3 = 10;
std::int16_t _AdjFast = 200, _AdjMed = 40, _AdjSlow = 2;
std::int32_t _VornDelayAdjCountFast = 4, _VornDelayAdjCountMedium = 4, _VornDelayAdjCountSlow = 1,
             _VornRuntimeAdder = 20;
std::uint32_t VornClockSyncAdjust[6] = {};
std::uint32_t DRSystemMftInSync = 0;
std::uint32_t _MFTInSync = 0, _MFTNotSync = 0;
std::uint32_t QMDB_BackupSyncMissed = 0, QMDB_SysconSyncMissed = 0;

void VornMFT_ClockStart() {
  // The frame timer's halved count is taken off the current time, so ClkSync[1] holds the frame's
  // beginning even when this call runs late.
  ClkSync[1] = vx::QMGetTimer() - static_cast<std::uint32_t>(QMIO_fpgaRdUint16(kRedFrameTimer) >> 1);
  // Still 1 means that no full status record came since the last call. The system controller only
  // counts this; the backup counts it and still loads its bias.
  if (ExpectSyncMessage == 1) {
    if (VmeMasterController == 1) {
      ++QMDB_BackupSyncMissed;
      return;
    }
    ++QMDB_SysconSyncMissed;
  }
  ExpectSyncMessage = 1;
  if (VmeMasterController == 1) return;
  QMtNetYieldEnable(0);
  // A correction is loaded once and then zeroed, so without a new one the next call writes a bias
  // of 0.
  if (MFTBiasVal != 0) {
    QMIO_fpgaWrUint16(kRedBias, static_cast<std::uint16_t>(MFTBiasVal & 0xFFFF));
    QMIO_fpgaWrUint16(kRedBiasLoad, 1);
    MFTBiasVal = 0;
  } else {
    QMIO_fpgaWrUint16(kRedBias, 0);
  }
}

std::uint32_t VornMFT_ClockSync(std::int32_t) {
  // The partner's offset is a 24-bit count; whatever arrives, the sums stay in 64 bits.
  const std::int64_t expected = static_cast<std::int64_t>(_Adj_DTimeVorn) +
                                static_cast<std::int32_t>(rdWord(_ReceivedStatusVals, 4));
  wrWord(_ReceivedStatusVals, 4, 0);
  _Adj_DTime = static_cast<std::int32_t>(expected);
  const std::uint32_t t = vx::QMGetTimer();
  ClkSync[0] = t;
  // The mask keeps the difference right when the 24-bit count wraps. Past half of 5000 the offset
  // is taken as early for the next frame: 4900 becomes -100.
  std::int64_t e = (t - ClkSync[1]) & 0xFFFFFFu;
  if (e > 2500) e -= 5000;
  ClkSync[2] = static_cast<std::uint32_t>(e);

  // The two wide bands act at the fifth observation at first, but wait for more than 100 once
  // DRSystemMftInSync passes 100, and for 20 more once _MFTInSync passes 32, so that a few stray
  // records do not pull a settled clock.
  _VornDelayAdjCountFast = _VornDelayAdjCountMedium = DRSystemMftInSync <= 100 ? 4 : 100;
  _VornDelayAdjCountSlow = 1;
  const std::int64_t adder = _MFTInSync > 32 ? _VornRuntimeAdder : 0;
  struct Band {
    bool matches;
    std::int64_t limit;
    std::int16_t bias;
    bool clearsOwn;
  };
  // Widest first on each side, because a large error passes the narrower tests too. With expected
  // 460 and e 600 the error is 140: the 1000 test fails, the 100 test is taken, and once its limit
  // is passed the bias is 40.
  const Band bands[6] = {
      {e > expected + _Adj_DVTime1, _VornDelayAdjCountFast + adder, _AdjFast, false},
      {e > expected + _Adj_DVTime2, _VornDelayAdjCountMedium + adder, _AdjMed, false},
      {e > expected + _Adj_DVTime3, _VornDelayAdjCountSlow, _AdjSlow, true},
      {e < expected - _Adj_DVTime1, _VornDelayAdjCountFast + adder, static_cast<std::int16_t>(-_AdjFast), false},
      {e < expected - _Adj_DVTime2, _VornDelayAdjCountMedium + adder, static_cast<std::int16_t>(-_AdjMed), false},
      {e < expected - _Adj_DVTime3, _VornDelayAdjCountSlow, static_cast<std::int16_t>(-_AdjSlow), true}};
  for (int b = 0; b < 6; ++b) {
    if (!bands[b].matches) continue;
    if (++VornClockSyncAdjust[b] > bands[b].limit) {
      MFTBiasVal = bands[b].bias;
      // An outer band keeps its own count, so that it corrects again at its next observation.
      for (int k = 0; k < 6; ++k)
        if (k != b || bands[b].clearsOwn) VornClockSyncAdjust[k] = 0;
    }
    return t;
  }
  // Within tolerance on both sides: all counts start again, so earlier errors do not add up with
  // later ones.
  MFTBiasVal = 0;
  std::memset(VornClockSyncAdjust, 0, sizeof VornClockSyncAdjust);
  DRSystemMftInSync = DRSystemMftInSync > 10000 ? 10000 : DRSystemMftInSync + 1;
  return t;
}

// The receiver calls this on the system controller for each full record, which drops a correction
// left from its time as backup.
void VornMFT_ClockSetOff() {
  QMIO_fpgaWrUint16(kRedBias, 0);
  QMIO_fpgaWrUint16(kRedBiasLoad, 0);
  MFTBiasVal = 0;
}

void HandleFailover() {
  if (IoLockAsserted == 1 || ApplicationRunning != 1) return;
  if (TestSysCon() == 1) {
    if (VmeMasterController != 0) return;
    // Not on a store known incomplete: the start that asks for the copy again sees the role and
    // takes the controller out of service instead.
    if (BackupCopyIncomplete == 0) VmeMasterController = 1;
    ResetDRdiags(1);
    SendAppEvent(3, "CPU: SysCon -  Status: HW failover Req");
    return;
  }
  if (VmeMasterController != 1) return;
  VmeMasterController = 0;
  ResetDRdiags(0);
  char line[64];
  std::snprintf(line, sizeof line, "CPU: Backup -  Status: HW failover Req -Reason=0x%04x",
                static_cast<unsigned>(QMIO_fpgaRdUint16(kRedFailoverReason)));
  SendAppEvent(3, line);
}

void HandleTimer1Function() {
  if (Manage_tNet0Priority != 0) static_cast<void>(QMOS_ResumeProcess(Manage_tNet0Priority));
}

void QMDB_ShowRed() {
  vx::printf("QMDB_BackupSyncMissed       = %d\n", static_cast<int>(QMDB_BackupSyncMissed));
  vx::printf("QMDB_SysconSyncMissed       = %d\n", static_cast<int>(QMDB_SysconSyncMissed));
}

void QMDB_ClearRed() { QMDB_BackupSyncMissed = QMDB_SysconSyncMissed = 0; }
