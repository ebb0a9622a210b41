// Value handles and reads.
#include <cstring>
#include <ctime>

#include "data/latchlists.h"
#include "data/vartables.h"
#include "image/clocks.h"
#include "image/kernel.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqTrnspt.h"
#include "service/tmp_service_needs.h"

namespace {

// Scratch copies of what a read hands to the codec after the interrupt lock has ended.
char readText[kStoreStringBytes];
// ReadArrayItem hands out a pointer to this one record, so an item stays valid only until the next
// latch read.
ZqLatchItem ZQEvent;
// The event-data table is empty in this application; the record only gives its pointer a target.
ZqLatchItem ZQEventData;

// Counts the records from index 1 up to the first with type 0. The result is kept, so records
// filled in after the first call are not noticed.
std::int32_t filledDbugRecords() {
  static std::int32_t count = -1;
  if (count < 0) {
    count = 0;
    for (std::int32_t i = 1; i < numDbugVar && _dbug_var[i].type != 0; ++i) ++count;
  }
  return count;
}

// The three table numbers are different views of one array, so they share its bound and its
// checks.
bool serviceTable(std::uint32_t table) {
  return table == kTableService || table == kTableServiceView || table == kTableServiceView2;
}

// The entry's own type for this handle's data type; a hash handle names a string entry.
bool typeMatches(std::uint32_t handle, const HmiDataVal& entry) {
  const std::uint32_t t = handleType(handle);
  return t == entry.serviceType || (t == kHandleStringHash && entry.serviceType == kHandleString);
}

// Multiplies by 31 and adds, modulo 2^32: "AB" gives 31 * 65 + 66 = 2081. The cast to unsigned
// char keeps the result the same for bytes above 0x7F whether or not char is signed. An empty text
// gives 0.
std::uint32_t hashOf(const char* text) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < kStoreStringBytes && text[i] != '\0'; ++i)
    h = 31u * h + static_cast<unsigned char>(text[i]);
  return h;
}

}  // namespace

// Only two fixed names are known; service entries are not looked up by name here.
std::int32_t GetValueHandle(const char* name, std::uint32_t* handle, std::uint8_t* attribute, std::uint8_t* kind) {
  if (std::strcmp(name, "_CONTROL_TIME") == 0) {
    *handle = kControlTimeHandle;
    *attribute = 1;
    *kind = kKindTime;
    return 0;
  }
  if (std::strcmp(name, "__SID") == 0) {
    *handle = kSidHandle;
    *attribute = 1;
    *kind = kKindByte;
    return 0;
  }
  return 1;
}

std::uint32_t GetValueType(std::uint32_t handle) {
  switch (handleType(handle)) {
    case kHandleBool: return kKindBool;
    case kHandleReal: return kKindReal;
    case kHandleInt: return kKindInt;
    case kHandleWord: return kKindWord;
    case kHandleTime: return kKindTime;
    case kHandleBlock: return kKindBlock;
    case kHandleString: return kKindString;
    case kHandleStringHash: return kKindStringHash;
    default: return kKindNone;
  }
}

// A time takes two 32-bit words, hence 8. The default of 4 also covers a string hash and a handle
// of unknown type.
std::int32_t GetDataPacketBytes(std::uint32_t handle) {
  switch (GetValueType(handle)) {
    case kKindTime: return 8;
    case kKindString: return 128;
    case kKindBool: return 1;
    default: return 4;
  }
}

std::int32_t GetValueIndex(std::uint32_t handle) {
  // Without this test, handle 0 would pass as index 0 of the variable table.
  if (handle == 0) return -1;
  const std::int32_t index = static_cast<std::int32_t>(handleIndex(handle));
  const std::uint32_t table = handleTable(handle);
  if (table == kTableVariables) return index < filledDbugRecords() ? index : -1;
  // The last entry of HmiDataVals is kept out of reach: with numHmiData at 10 the valid indexes
  // are 0 to 8.
  if (serviceTable(table)) return index < numHmiData - 1 ? index : -1;
  if (table == kTableStruct) return -1;  // no structured data in this application
  // The other tables are not bounded here; their readers check the index themselves, as
  // ReadValForHandle does for the control table.
  return index;
}

// Neither the index nor the entry's value pointer is checked, so the caller must have done both.
// ReadValForHandle calls this with the interrupts locked, so the text cannot change while it is
// hashed.
std::int32_t ReadStringHash(std::int32_t index, std::uint32_t* hash) {
  *hash = hashOf(static_cast<const char*>(HmiDataVals[index].value));
  return 0;
}

// The level is tested before type and value, so a session below the entry's level learns nothing
// but that. The record is filled only after these checks.
std::int32_t ReadValForHandle(std::uint32_t handle, ZqValue* record) {
  const std::int32_t index = GetValueIndex(handle);
  if (index < 0) return kZqBadRequest;
  const std::uint32_t table = handleTable(handle);
  if (table == kTableControl) {
    if (CurrentSecurityLevel() < SecurityReadControlInfo) return kZqLevel;
    if (index != 0) return kZqBadRequest;
    record->kind = kKindTime;
    timespec now{};
    // The time goes out as seconds and microseconds: 1500000 ns become 1500. If the clock cannot
    // be read, both words are 0 and the status is still kZqOk.
    if (vx::clock_gettime(CLOCK_REALTIME, &now) == 0) {
      record->word = static_cast<std::uint32_t>(now.tv_sec);
      record->second = static_cast<std::uint32_t>(now.tv_nsec / 1000);
    } else {
      record->word = record->second = 0;
    }
    return kZqOk;
  }
  // Only the service table is served; the variable table is bounded but not read.
  if (!serviceTable(table)) return kZqBadRequest;
  const HmiDataVal& entry = HmiDataVals[index];
  if (CurrentSecurityLevel() < entry.readLevel) return kZqLevel;
  if (!typeMatches(handle, entry)) return kZqKind;
  if (entry.value == nullptr) return kZqBadRequest;
  record->kind = GetValueType(handle);
  std::int32_t status = kZqOk;
  // The lock keeps a time's two words, or a whole text, from changing halfway through the copy.
  // Every case must leave through the unlock below, so an error sets the status instead of
  // returning.
  const int key = vx::intLock();
  switch (record->kind) {
    case kKindTime: {
      const auto* t = static_cast<const TimeValue*>(entry.value);
      record->word = t->sec;
      record->second = t->usec;
      break;
    }
    case kKindString:
      // Copies the full kStoreStringBytes whatever the length of the text, so each string entry
      // must have that much storage. The last byte is forced to zero in case the text fills it.
      std::memcpy(readText, entry.value, kStoreStringBytes);
      readText[kStoreStringBytes - 1] = '\0';
      record->text = readText;
      break;
    case kKindStringHash: ReadStringHash(index, &record->word); break;
    case kKindInt:
    // Integers and reals travel as their raw 32 bits, without conversion; a real 1.0 becomes
    // 0x3F800000.
    case kKindReal: std::memcpy(&record->word, entry.value, 4); break;
    // Only the low byte counts: a stored 0x0101 is reported as 1.
    case kKindBool: record->word = static_cast<std::uint32_t>(*static_cast<const BoolWord*>(entry.value)) & 0xFF; break;
    default: status = kZqBadRequest; break;
  }
  vx::intUnlock(key);
  return status;
}

std::uint32_t GetArraySize(std::uint32_t handle) {
  if (GetValueIndex(handle) < 0) return 0;
  if (handleTable(handle) == kTableLatched) return GetLatchAESize(handleIndex(handle) & 0xFF);
  return 0;  // no array blocks in this application
}

// For handle 0x00C20005 the table is 0xC, the level needed is 2 and the list is 5. kZqLimits tells
// the caller that the list has no such item.
std::int32_t ReadArrayItem(std::uint32_t handle, ZqValue* record, std::uint32_t item) {
  if (handleTable(handle) == kTableLatched) {
    // Kind and item are set before the checks, so the record has them even when the read is
    // refused; ZQEvent then still holds the previous item.
    record->kind = kKindLatchItem;
    record->item = &ZQEvent;
    if (CurrentSecurityLevel() < ((handle >> 16) & 0xF)) return kZqLevel;
    std::uint16_t code = 0;
    TimeValue time{};
    if (GetNextLatchAEInfo(handleIndex(handle) & 0xFF, item, &code, &time) == 0) return kZqLimits;
    ZQEvent = {time.sec, time.usec, code};
    return kZqOk;
  }
  record->kind = GetValueType(handle);
  return kZqBadRequest;  // no array blocks in this application
}

std::int32_t ReadBytes(std::uint32_t handle, const std::uint8_t** address, std::uint32_t* size) {
  if (handle != kSidHandle) return kZqBadRequest;
  if (CurrentSecurityLevel() < SECURITY_NONE) return kZqLevel;
  *address = SidZipBuffer;
  *size = SidZipSize;
  return kZqOk;
}

namespace {
// Same bound as GetValueIndex uses for the service tables, for callers that come with a plain
// index instead of a handle.
bool entryIndex(std::int32_t index) { return index >= 0 && index < numHmiData - 1; }
}  // namespace

// Every record gets the address of the same static item, so nothing has to be freed.
void AssignZQEventDataPointer(ZqValue* record) { record->item = &ZQEventData; }

// The caller works on the live value, without the level check and interrupt lock of
// ReadValForHandle.
void* SidGetTuneAddressReal(std::int32_t index) { return entryIndex(index) ? HmiDataVals[index].value : nullptr; }

// The type must match exactly, since the four bytes are copied as they are; a real would otherwise
// come out as a meaningless integer.
std::int32_t SVP_LL_MW_I_READ(std::int32_t index, std::int32_t* value) {
  if (!entryIndex(index) || HmiDataVals[index].serviceType != kHandleInt) return -1;
  std::memcpy(value, HmiDataVals[index].value, 4);
  return 0;
}

// Counterpart for reals: an integer entry is refused with -1 rather than converted.
std::int32_t SVP_LL_MW_R_READ(std::int32_t index, float* value) {
  if (!entryIndex(index) || HmiDataVals[index].serviceType != kHandleReal) return -1;
  std::memcpy(value, HmiDataVals[index].value, 4);
  return 0;
}
