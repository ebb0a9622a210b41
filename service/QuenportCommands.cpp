// Control commands (save, shut down, reset) and the identifiers of the control.
#include <cstdio>
#include <cstring>

#include "data/iolock.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "drivers/driverlink.h"
#include "executive/masterclock.h"
#include "executive/ttytask.h"
#include "image/board.h"
#include "image/identity.h"
#include "platform/qmosproc.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqTrnspt.h"
#include "service/tmp_service_needs.h"
#include "data/eefile.h"

char ram_ControlID[32] = "Dflt Control ID";


namespace {

constexpr std::uint32_t kCommandMessage = 0x7710;
constexpr std::uint32_t kSaveCode = 0x1211, kLockCode = 0x1212, kResetCode = 0x1213;
constexpr const char* kDefaultControlId = "Dflt Control ID";
constexpr const char* kDeleteIdentifier = "!Delete Identifier";
constexpr int kIdentifierChars = 31;

// A zero answer to the message counts as a refusal.
bool partnerAccepts(std::uint32_t code) { return SendSysMessage(kCommandMessage, code, 0, 0) != 0; }

// The destination must hold 32 bytes. strncpy writes no terminator when the text has 31 characters
// or more, so it is set by hand: of a 40-character text the first 31 remain.
void copyIdentifier(char* destination, const char* text) {
  std::strncpy(destination, text, kIdentifierChars);
  destination[kIdentifierChars] = '\0';
}

}  // namespace

std::int32_t IsIOLockSet() { return Query_IOLOCK() != 0 ? 1 : 0; }
// There is no separate running flag: the control counts as running exactly while the I/O lock is
// clear.
std::int32_t IsControlRunning() { return IsIOLockSet() == 0 ? 1 : 0; }

void SetIOLock() {
  if (IsIOLockSet() == 0) Assert_IOLOCK();
}

// Returns 0 when a shutdown may go ahead, otherwise the status for the reply. The level is tested
// first, so a session below the service level gets kZqLevel whatever state the control is in.
std::int32_t ShutdownAllowed() {
  if (CurrentSecurityLevel() < SecurityServiceUser) return kZqLevel;
  if (_SYS_INFO_LOCK_PER == 0) return kZqBadRequest;
  if (CurrentSession() == nullptr) return kZqBadRequest;
  return CurrentMayChange() != 0 ? kZqOk : kZqBadRequest;
}

std::int32_t ShutdownControl() {
  const std::int32_t allowed = ShutdownAllowed();
  if (allowed != 0) return allowed;
  // Only the request flag is raised here; this function does not assert the lock itself.
  if (partnerAccepts(kLockCode)) IoLockRequested = 1;
  return 0;
}

// Unlike a shutdown, a reset also needs the I/O lock to be set already, that is, a stopped
// control.
std::int32_t ResetAllowed() {
  if (CurrentSecurityLevel() < SecurityServiceUser) return kZqLevel;
  if (IsIOLockSet() == 0 || _SYS_INFO_STOP_PER == 0) return kZqBadRequest;
  if (CurrentSession() == nullptr) return kZqBadRequest;
  return CurrentMayChange() != 0 ? kZqOk : kZqBadRequest;
}

// The partner is asked before anything is restarted; its refusal becomes kZqBadRequest. After that
// the call takes at least a second when RestartControl goes through.
std::int32_t ResetControl() {
  if (!partnerAccepts(kResetCode)) return kZqBadRequest;
  RestartControl();
  return 0;
}

// Does nothing while the control runs. With the lock set but STOP_PER at 0, the refusal goes both
// to the application state and to the console. Otherwise the caller is held for one second before
// the reset event is sent.
void RestartControl() {
  if (IsIOLockSet() == 0) return;
  if (_SYS_INFO_STOP_PER == 0) {
    static const char kText[] = "Can not unlock because SYS_INFO->STOP_PER field is FALSE.";
    SendAppState(3, kText);
    vx::printf("%s\n", kText);
    return;
  }
  QMOS_SleepMillisec(1000);
  SendAppEvent(4, "Resetting Control");
}

// A session without change permission gets kZqLevel too, the same answer as for a level that is
// too low. A return of 0 means that the save was asked for, not that it is done.
std::int32_t SaveValues() {
  if (CurrentSecurityLevel() < SecurityWriteControlInfo) return kZqLevel;
  if (CurrentMayChange() == 0) return kZqLevel;
  // The housekeeping task runs the save, under the EE lock, outside the service task.
  if (partnerAccepts(kSaveCode)) _ZQCommandUpdateEE = 1;
  return 0;
}

std::int32_t GetProductIdentifier(char* text) {
  if (CurrentSecurityLevel() < SecurityReadControlInfo) return kZqLevel;
  std::strcpy(text, "Vornbox");
  return 0;
}

std::int32_t GetSystemIdentifier(char* text) {
  if (CurrentSecurityLevel() < SecurityReadControlInfo) return kZqLevel;
  // The precision limits the result to 5 + 39 = 44 characters and the terminator.
  std::snprintf(text, kZqStringBytes, "RTOS %.39s", OSVersionNumber);
  return 0;
}

std::int32_t GetConfigIdentifier(char* text) {
  if (CurrentSecurityLevel() < SecurityReadControlInfo) return kZqLevel;
  // The precision of 31 matches what copyIdentifier stores and stops the read there even if no
  // terminator comes earlier.
  std::snprintf(text, kZqStringBytes, "%.31s", ee_ConfigID);
  return 0;
}

std::int32_t SetConfigIdentifier(const char* text) {
  if (CurrentSecurityLevel() < SecurityWriteControlInfo) return kZqLevel;
  if (CurrentMayChange() == 0) return kZqLevel;
  copyIdentifier(ee_ConfigID, text);
  return 0;
}

// An empty identifier and the default text both count as not set, and the target's name is given
// instead.
std::int32_t GetControlIdentifier(char* text) {
  if (ee_ControlID[0] != '\0' && std::strcmp(ee_ControlID, kDefaultControlId) != 0)
    std::snprintf(text, kZqStringBytes, "%.31s", ee_ControlID);
  else
    vx::QMGetTargetName(text);
  return 0;
}

// The delete text stores the default identifier rather than an empty one, and GetControlIdentifier
// then falls back to the target's name. The RAM and EE copies are written together so that they
// stay equal.
std::int32_t SetControlIdentifier(const char* text) {
  if (CurrentSecurityLevel() < SecurityServiceUser) return kZqLevel;
  if (CurrentMayChange() == 0) return kZqLevel;
  const char* id = std::strcmp(text, kDeleteIdentifier) == 0 ? kDefaultControlId : text;
  copyIdentifier(ram_ControlID, id);
  copyIdentifier(ee_ControlID, id);
  return 0;
}

std::int32_t GetApplicationIdentifier(char* text) {
  std::snprintf(text, kZqStringBytes, "%s", SidApplicationIdentifier);
  return 0;
}
