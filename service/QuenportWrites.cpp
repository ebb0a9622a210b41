// Value writes: checked in a fixed order, logged, mirrored to the partner, and only then stored.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/appcode.h"
#include "data/byteorder.h"
#include "data/iolock.h"
#include "data/sideeffects.h"
#include "data/tunelog.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/redundancylink.h"
#include "executive/tunelog_entry.h"
#include "image/kernel.h"
#include "platform/calendar.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqTrnspt.h"
#include "service/tmp_service_needs.h"

namespace {

constexpr float kStepFactor = 0.101f;
constexpr float kRealMax = 3.40282347e38f;
constexpr float kStepFloor = 0.0101f;
constexpr std::uint32_t kMirrorBase = 0xE8000000u;
constexpr std::uint32_t kMsgInt = 0x9000, kMsgReal = 0x9001, kMsgBool = 0x9002, kMsgTime = 0x9005,
                        kMsgString = 0x9007, kMsgSideEffect = 0x7710;
constexpr std::uint32_t kSideReal = 0x1221, kSideInt = 0x1222, kSideBool = 0x1223;

// Position of a value in its value array (the partner's index), or all ones outside it.
template <typename T>
std::uint32_t positionIn(const void* value, const T* array, std::int32_t count) {
  const auto* p = static_cast<const T*>(value);
  return p >= array && p < array + count ? static_cast<std::uint32_t>(p - array) : 0xFFFFFFFFu;
}


// A writeable output changes only through its write path; a refusal is answered as one, and an
// accepted write is logged with the value as `format` shows it. A path that leaves the value as it
// was has not written it, and the client is not told that it has.
template <typename V, typename T>
std::int32_t touchOutput(V* value, const V* newValue, const char* format, T shown) {
  char name[kStoreStringBytes] = "";
  if (special_case_touch(value, newValue, name) != 0) return kZqNotWritable;
  if (std::memcmp(value, newValue, sizeof(V)) != 0) return kZqNotWritable;
  char valueText[64];
  std::snprintf(valueText, sizeof valueText, format, shown);
  char text[128];
  std::snprintf(text, sizeof text, "Writeable Output - %.39s was set to %.56s", name, valueText);
  QMLogOLCEvent(text, 0);
  return kZqOk;
}

const RealTunableRange* realRange(const void* value) {
  for (std::int32_t i = 0; i < _numEEATUNE; ++i)
    if (_an_tune[i].value == value) return &_an_tune[i];
  return nullptr;
}
const IntTunableRange* intRange(const void* value) {
  for (std::int32_t i = 0; i < _numEEITUNES; ++i)
    if (_int_tune[i].value == value) return &_int_tune[i];
  return nullptr;
}
const TimerTunableRange* timeRange(const void* value) {
  for (std::int32_t i = 0; i < _numEETTUNES; ++i)
    if (_tmr_tune[i].value == value) return &_tmr_tune[i];
  return nullptr;
}

// A signal of a sheet not written yet stands in for what that sheet computes: it has no range
// record and takes any finite value.
bool pendingSignal(const void* value) {
  for (std::int32_t i = 0; i < numPendingVar; ++i)
    if (_pending_var[i].address == value) return true;
  return false;
}

// A sampled tunable whose entry is enabled may jump.
bool sampledEntryEnabled(const void* value) {
  for (std::int32_t i = 1; i <= num_samp_tunes; ++i) {
    const SampTuneEntry& e = _samp_tunes[i];
    if (e.kind == kSampTuneEntry && e.tunable != nullptr && e.tunable->value == value)
      return e.enable != nullptr && *e.enable != 0;
  }
  return false;
}

std::uint32_t mirrorExtra(std::int32_t index) { return kMirrorBase + static_cast<std::uint32_t>(index); }

// Mirrors a value to the partner and stores it here. A value with a side effect (a command's hold
// timer) travels with the message that redoes it, and the effect follows the store under the same
// lock: waiting for room in the ring gives the lock up, and a pass here in that wait, or on the
// partner between two packets, would see the new value with the state of the old one.
template <typename V>
void storeMirrored(V* value, V newValue, const SysMessage& mirror, std::uint32_t sideKind, bool sideEffect) {
  const SysMessage messages[2] = {mirror, {kMsgSideEffect, sideKind, mirror.index, 0}};
  const int key = vx::intLock();
  if (RedundancySendTogether(messages, sideEffect ? 2 : 1) != 0) {
    *value = newValue;
    if (sideEffect) special_case_tune(value, 0);
  }
  vx::intUnlock(key);
}

std::int32_t writeBool(std::uint32_t handle, std::int32_t index, const ZqValue* record) {
  const HmiDataVal& entry = HmiDataVals[index];
  auto* value = static_cast<BoolWord*>(entry.value);
  const BoolWord newValue = (record->word & 0xFF) != 0 ? 1 : 0;
  if (handleFlags(handle) == kFlagsOutput) {
    const int key = vx::intLock();
    const std::int32_t status = touchOutput(value, &newValue, "%s", newValue != 0 ? "TRUE" : "FALSE");
    vx::intUnlock(key);
    return status;
  }
  const int key = vx::intLock();
  LogTuneEvent(HmiDataName[index], value, &newValue, kTuneBoolean, CurrentUserName());
  storeMirrored(value, newValue,
                {kMsgBool, positionIn(value, mr_b, NUM_mr_b), static_cast<std::uint32_t>(newValue), mirrorExtra(index)},
                kSideBool, handleFlags(handle) == kFlagsSideEffect);
  vx::intUnlock(key);
  if (handle == ChangeTokenHandle && ChangeTokenHandle != 0) {
    if (newValue == 0) {
      AllowChangeForAll(1);
    } else {
      AllowChangeForAll(0);
      if (ZqSession* s = CurrentSession()) s->changePermission = kChangeHolder;
    }
  }
  return kZqOk;
}

std::int32_t writeInt(std::uint32_t handle, std::int32_t index, const ZqValue* record) {
  auto* value = static_cast<std::int32_t*>(HmiDataVals[index].value);
  const auto newValue = static_cast<std::int32_t>(record->word);
  if (handleFlags(handle) == kFlagsOutput) return touchOutput(value, &newValue, "%d", newValue);
  if (const IntTunableRange* r = intRange(value); r != nullptr && (newValue > r->maximum || newValue < r->minimum))
    return kZqLimits;
  LogTuneEvent(HmiDataName[index], value, &newValue, kTuneInteger, CurrentUserName());
  storeMirrored(value, newValue, {kMsgInt, positionIn(value, mr_i, NUM_mr_i), record->word, mirrorExtra(index)},
                kSideInt, handleFlags(handle) == kFlagsSideEffect);
  return kZqOk;
}

std::int32_t writeReal(std::uint32_t handle, std::int32_t index, const ZqValue* record) {
  auto* value = static_cast<float*>(HmiDataVals[index].value);
  float newValue;
  std::memcpy(&newValue, &record->word, 4);
  const int key = vx::intLock();
  const float present = *value;
  vx::intUnlock(key);
  if (IsControlRunning() != 0) {
    const bool waived = handleFlags(handle) == kFlagsSampled ? sampledEntryEnabled(value) : _SYS_INFO_A_STEP_PER == 1;
    if (!waived) {
      const float step = std::fmax(kStepFactor * std::fabs(present), kStepFloor);
      if (!(newValue >= present - step && newValue <= present + step)) return kZqStep;
    }
  }
  if (handleFlags(handle) == kFlagsOutput) return touchOutput(value, &newValue, "%f", static_cast<double>(newValue));
  const RealTunableRange* r = realRange(value);
  const bool pending = r == nullptr && pendingSignal(value);
  const float minimum = r != nullptr ? r->minimum : pending ? -kRealMax : 0.0f;
  const float maximum = r != nullptr ? r->maximum : pending ? kRealMax : 0.0f;
  if (!(newValue >= minimum && newValue <= maximum)) return kZqLimits;
  LogTuneEvent(HmiDataName[index], value, &newValue, kTuneReal, CurrentUserName());
  storeMirrored(value, newValue, {kMsgReal, positionIn(value, mr_r, NUM_mr_r), record->word, mirrorExtra(index)},
                kSideReal, handleFlags(handle) == kFlagsSideEffect);
  return kZqOk;
}

std::int32_t writeTime(std::uint32_t handle, std::int32_t index, const ZqValue* record) {
  auto* value = static_cast<TimeValue*>(HmiDataVals[index].value);
  const TimeValue newValue{record->word, record->second};
  std::int32_t status = kZqOk;
  const int key = vx::intLock();
  if (handleFlags(handle) == kFlagsOutput) {
    CalendarTime c{};
    tohms(newValue.sec, &c);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%02d:%02d:%02d", c.hour, c.minute, c.second);
    status = touchOutput(value, &newValue, "%s", shown);
  } else if (const TimerTunableRange* r = timeRange(value);
             r != nullptr && (newValue.sec > r->maximum || newValue.sec < r->minimum)) {
    status = kZqLimits;
  } else {
    LogTuneEvent(HmiDataName[index], value, &newValue, kTuneTimer, CurrentUserName());
    // The partner's log entry sits beside the low 12 bits of the microseconds, so those are all
    // that share the extra word; the rest ride above the position. An entry the partner's 15 bits
    // cannot name is written there without a log line rather than logged under another name.
    const auto entry = static_cast<std::uint32_t>(index);
    const std::uint32_t position = positionIn(value, mr_t, NUM_mr_t);
    const std::uint32_t indexWord =
        position == ~0u ? position : (position & 0xFFFFFu) | ((newValue.usec >> 12) & 0xFFFu) << 20;
    const std::uint32_t extra = (entry < 32768u ? kMirrorBase + entry * 4096u : 0u) + (newValue.usec & 0xFFFu);
    if (SendSysMessage(kMsgTime, indexWord, newValue.sec, extra) == 1) *value = newValue;
  }
  vx::intUnlock(key);
  return status;
}

std::int32_t writeString(std::int32_t index, const ZqValue* record) {
  auto* value = static_cast<char*>(HmiDataVals[index].value);
  // The new text as the store keeps it: at most 38 characters, NUL-padded. The partner keeps no
  // more of a text it is sent and zeroes the last two bytes; a 39th character kept here alone
  // would leave the pair with two texts.
  char text[kStoreStringBytes] = {};
  std::strncpy(text, record->text != nullptr ? record->text : "", kPairedTextChars);
  const int key = vx::intLock();
  LogTuneEvent(HmiDataName[index], value, text, kTuneText, CurrentUserName());
  const std::uint32_t position = positionIn(value, mr_c, NUM_mr_c);
  // The partner takes the first character of each word from its most significant byte. The five
  // pieces leave together: a partner pass between two packets would see a text of two writes.
  SysMessage pieces[5];
  for (int m = 0; m < 5; ++m) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text + 8 * m);
    pieces[m] = {kMsgString + static_cast<std::uint32_t>(m), position, be::get32(bytes), be::get32(bytes + 4)};
  }
  if (RedundancySendTogether(pieces, 5) != 0) std::memcpy(value, text, kStoreStringBytes);
  vx::intUnlock(key);
  return kZqOk;
}

}  // namespace

std::int32_t WriteValue(std::uint32_t handle, ZqValue* record) {
  const std::uint32_t table = handleTable(handle);
  // The views of the service table are read-only.
  if (table == kTableServiceView || table == kTableServiceView2) return kZqNotWritable;
  const std::int32_t index = GetValueIndex(handle);
  if (index < 0) return kZqBadRequest;
  if (table == kTableControl) {
    if (CurrentSecurityLevel() < SecurityWriteControlInfo) return kZqLevel;
    if (CurrentMayChange() == 0) return kZqLevel;
    return index == 0 ? kZqNotWritable : kZqBadRequest;
  }
  // A handle that says read-only is answered so, whichever table it names (a latched list's too).
  const std::uint32_t flags = handleFlags(handle);
  if (flags == kFlagsReadOnly) return kZqNotWritable;
  if (flags == kFlagsStoppedOnly && IsControlRunning() != 0) return kZqState;
  // Only the service table is written; no other table holds values this application serves.
  if (table != kTableService) return kZqBadRequest;
  if (record->kind != GetValueType(handle)) return kZqKind;
  const HmiDataVal& entry = HmiDataVals[index];
  // A handle names its entry only with the entry's own type and flags.
  if (handleType(handle) != entry.serviceType && handleType(handle) != kHandleStringHash) return kZqKind;
  if (flags != entry.serviceFlags) return kZqNotWritable;
  if (static_cast<int>(CurrentSecurityLevel()) < entry.writeLevel) return kZqLevel;
  const bool mayChange = CurrentMayChange() != 0 || (handle == ChangeTokenHandle && CurrentSecurityLevel() == 15);
  if (!mayChange) return kZqState;
  if (entry.value == nullptr) return kZqBadRequest;
  switch (record->kind) {
    case kKindBool: return writeBool(handle, index, record);
    case kKindInt: return writeInt(handle, index, record);
    case kKindReal: return writeReal(handle, index, record);
    case kKindTime: return writeTime(handle, index, record);
    case kKindString: return writeString(index, record);
    case kKindStringHash: return kZqNotWritable;
    default: return kZqBadRequest;
  }
}

std::int32_t WriteArrayItem(std::uint32_t handle, ZqValue* record, std::uint32_t) {
  if (GetValueIndex(handle) < 0) return kZqBadRequest;
  if (record->kind != GetValueType(handle)) return kZqBadRequest;
  return kZqBadRequest;  // no array blocks in this application
}

std::int32_t WriteValueRed(std::uint32_t handle, std::uint32_t kind, std::uint32_t word) {
  ZqValue record{};
  record.kind = kind;
  record.word = word;
  return WriteValue(handle, &record);
}

std::int32_t WriteNVString(char* destination, const char* text, std::int32_t length) {
  constexpr std::int32_t kMaxLength = 95;
  if (length > kMaxLength) length = kMaxLength;
  if (length < 0) length = 0;
  char buffer[kMaxLength + 1] = {};
  std::strncpy(buffer, text, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  std::memcpy(destination, buffer, static_cast<std::size_t>(length) + 1);
  return 1;
}
