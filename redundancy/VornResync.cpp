/*
 * Keeps a controller pair able to join again while the application runs. A task loops about every
 * 5 ms: the bus master regularly offers a resync to an absent backup, while the other controller
 * prepares its values for the partner. The two sides of the join meet through words 0 and 9 of the
 * compatibility records, each side writing its own record, signalling _SystemStatus and reading
 * the partner's copy. The functions at the end read and write single words of the backup value
 * buffers.
 */
#include "redundancy/VornResync.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "image/board.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornSupport.h"

vx::TASK_ID vornRedResync = 0;
std::uint32_t IAmAPickupCPU = 0;
std::uint32_t _SYS_INFO_QMC_OLC_SWOVER = 0;

namespace {
// Once set it stays set, so a backup that keeps asking during standby causes one event, not one
// per offer.
bool standbyEventRaised = false;
}

void VornRedResync(std::intptr_t) {
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  if (ApplicationRunning != 1) return;
  std::uint32_t passesWithoutBackup = 0;
  bool hadBackup = false;
  std::uint32_t _BackupIOMessageZ1 = 0;
  std::uint32_t _BackupIOMessageDelay = 0;
  std::uint8_t* values = _BackupIOValues + kNetHeader;
  for (;;) {
    if (VmeMasterController == 1) {
      // Each slot heeds only its own run-alone word: slot 1 the P word, slot 14 the S word.
      const bool ownPermissive = (CpuSlot == 1 && _SYS_INFO_VORN_RUN_ALONE_P == 1) ||
                                 (CpuSlot == 14 && _SYS_INFO_VORN_RUN_ALONE_S == 1);
      if (VornDrRuningAlone == kStandbyMarker && ownPermissive) {
        VornDrRuningAlone = 0;
        EnableWithIntervention();
      }
      if (BackupCpuStatus == -1) {
        // Acts only on the change from present to lost, so the record is invalidated once per
        // loss.
        if (hadBackup) {
          InvalidateCompatableData();
          hadBackup = false;
        }
        // While this controller's own pairing is still being decided, its record carries the
        // handshake's hello: an offer to a joining backup written over it would leave the partner
        // waiting for a hello that never comes.
        if (RedundancyPairStarting()) {
          passesWithoutBackup = 0;
        } else if (passesWithoutBackup == 101) {
          CheckForBackupResync();
          passesWithoutBackup = 0;
        } else {
          ++passesWithoutBackup;
        }
      } else {
        hadBackup = true;
      }
    }
    if (BackupCpuStatus == 0) {
      EmptySendVornRedMessage();
    } else {
      // Without a healthy backup, queued messages are dropped. The lock keeps other code from
      // seeing one index reset and the other not.
      const int key = vx::intLock();
      RedQueueHead = RedQueueTail = 0;
      vx::intUnlock(key);
    }
    if (VmeMasterController == 0) {
      if (_BackupIOMessageZ1 < 10000) ++_BackupIOMessageZ1;
      _SYS_INFO_QMC_OLC_SWOVER = 0;
      if (AllRgExecutedwMMM == 1 && ++_BackupIOMessageDelay >= 10) {
        _BackupIOMessageDelay = 0;
        // The marker needs more than 32 passes in a row without mastership. With both counters
        // starting at zero and the flag set, signals fall on passes 10, 20 and 30 without it, and
        // pass 40 is the first to write it.
        if (_BackupIOMessageZ1 > 32) wrWord(values, 0, kBackupValuesMarker);
        for (int w : {0, 1, 3, 4, 5, 6, 7, 8}) wrWord(_BackupIOValuesIn, w, 0);
        if (ApplicationRunning == 1) static_cast<void>(QMOS_SignalSemaphore(_BackupIOMessage));
      }
    } else {
      _BackupIOMessageZ1 = 0;
      // Clearing word 0 also removes the marker, so a controller that loses mastership must earn
      // it again.
      for (int w : {0, 1, 3, 4, 5, 6, 7, 8}) wrWord(values, w, 0);
    }
    RunTimeDRChecks();
    QMOS_SleepMillisec(5);
    if (ApplicationRunning != 1) return;
  }
}

void CheckForBackupResync() {
  LoadCompatableData();
  std::uint8_t* own = _VornRedCompatibleArray + kNetHeader;
  wrWord(own, 0, kResyncOfferWord);
  static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
  // Without a request the offer stays in the record for the backup to find later.
  if (rdWord(_VornRedCompatibleOtherArray, 9) != kResyncRequestWord) return;
  if (VornDrRuningAlone == kStandbyMarker) {
    if (!standbyEventRaised) SendAppEvent(3, "Resync not allowed when in STANDBY mode");
    standbyEventRaised = true;
    return;
  }
  wrWord(own, 9, kResyncReadyWord);
  static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
  static_cast<void>(IsCompatibleSyscon(1));
  InvalidateCompatableData();
}

// Returns the compatibility check's result, or -1 through LeaveIncompleteCopy. The request is
// renewed after 600 rounds of 100 ms, about a minute, and unless the copy is marked incomplete
// only the ready word ends the wait.
std::int32_t VornRedBackupResync() {
  std::uint8_t* own = _VornRedCompatibleArray + kNetHeader;
  for (;;) {
    wrWord(own, 9, kResyncRequestWord);
    static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
    for (int round = 0; round < 600; ++round) {
      if (BackupCopyIncomplete != 0 && (VmeMasterController == 1 || TestSysCon() == 1 || ApplicationRunning != 1))
        return LeaveIncompleteCopy();
      static_cast<void>(QMOS_SignalSemaphore(_SystemStatus));
      if (rdWord(_VornRedCompatibleOtherArray, 9) == kResyncReadyWord) {
        vx::printf("The SYSCON is ready to check my compatibility\n");
        const std::int32_t result = IsCompatibleBackup(1);
        // Set whatever the result, so it does not mean that the check passed.
        IAmAPickupCPU = 1;
        InvalidateCompatableData();
        if (!CopyRefusedAtLastCheck()) {
          // A check that ended without a whole copy leaves the mark: if the role came meanwhile (the
          // syscon gone before its verdict), the store it would run the system on is the incomplete one.
          if (BackupCopyIncomplete != 0 && (VmeMasterController == 1 || TestSysCon() == 1 || ApplicationRunning != 1))
            return LeaveIncompleteCopy();
          EndBackupCopy();
          return result;
        }
        break;  // asks for the copy again, with its record rebuilt
      }
      QMOS_SleepMillisec(100);
    }
    if (CopyRefusedAtLastCheck()) LoadCompatableData();
  }
}

// Places for values a backup would hand its partner; a word outside the payload is refused, as the
// buffers end there.
namespace {
constexpr std::int32_t kBackupValueWords = 280;
bool isBackupValueWord(std::int32_t word) { return word >= 0 && word < kBackupValueWords; }
}  // namespace

// Returns the byte offset with the header included, so word 3 gives kNetHeader + 12, or -1 if
// refused. The resync task also writes words 0, 1 and 3 to 8, so values placed there do not last
// on the master.
std::int32_t loadBackupDataToBufInt(std::int32_t word, std::int32_t value) {
  if (!isBackupValueWord(word)) return -1;
  wrWord(_BackupIOValues + kNetHeader, word, static_cast<std::uint32_t>(value));
  return kNetHeader + 4 * word;
}
std::int32_t loadBackupDataToBuf(std::int32_t word, float value) {
  return loadBackupDataToBufInt(word, std::bit_cast<std::int32_t>(value));
}
float GetLocalDataFromBuf(std::int32_t word) {
  return isBackupValueWord(word) ? std::bit_cast<float>(rdWord(_BackupIOValues + kNetHeader, word)) : 0.0f;
}
// Reads the partner's values, which start at word 0 with no header to skip. A refused word gives
// 0, which a caller cannot tell from a stored zero.
std::int32_t GetBackupDataFromBufInt(std::int32_t word) {
  return isBackupValueWord(word) ? static_cast<std::int32_t>(rdWord(_BackupIOValuesIn, word)) : 0;
}
float GetBackupDataFromBuf(std::int32_t word) { return std::bit_cast<float>(GetBackupDataFromBufInt(word)); }
