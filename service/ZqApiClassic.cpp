/*
 * Answers requests of the classic protocol. A handler takes its arguments off the request in wire
 * order through the ZqExtract calls, hands them to the application through a function pointer in
 * the descriptor, and inserts a status byte followed by any data. An operation the application
 * leaves null is refused with a status instead of being called. Text arguments pass through the
 * shared scratch strings String1_128 and String2_128, so their contents hold only until the next
 * request that uses them. The table at the end ties request codes to handlers.
 */
#include "service/ZqApiClassic.h"

#include <cstring>

#include "service/ZqTrnspt.h"

namespace {

// ZqapiDescriptorPtr must point to a descriptor before any handler runs. It is followed afresh at
// each use.
const QuenportClassicDescriptor& d() { return *ZqapiDescriptorPtr; }

// With its hook not installed, each of these three tests answers false: the first two then make a
// handler see no more input, while the third lets the insert go ahead.
bool has(int n) { return pDataAvailable != nullptr && pDataAvailable(n) != 0; }
bool hasString() { return pCanZqExtractString != nullptr && pCanZqExtractString(kZqStringBytes) != 0; }
bool wouldOverflow(int n) { return pInsertWillOverflow != nullptr && pInsertWillOverflow(n) != 0; }

// Returns what the insert returned. Handlers pass on the result of their last insert in the same
// way.
int reply(std::int32_t status) { return ZqInsertUint8(static_cast<std::uint8_t>(status)); }

int Ping() { return reply(kZqOk); }

int QuerySupportedFunctions() {
  int r = reply(kZqOk);
  // One byte per entry, in table order. A full reply ends the list early, with nothing in it to
  // mark the cut.
  for (std::uint8_t i = 0; i < RequestMapSize; ++i) {
    if (wouldOverflow(1)) break;
    r = ZqInsertUint8(RequestMapEntry[i].code);
  }
  return r;
}

int ResetControl() {
  if (d().resetControl == nullptr) return reply(kZqBadRequest);
  if (d().resetAllowed != nullptr) {
    const std::int32_t allowed = d().resetAllowed();
    if (allowed != 0) return reply(allowed);
  }
  // Only a request flag is raised here. The descriptor's resetControl is tested for presence but
  // not called, so the OK says the reset was accepted, not that it has happened.
  ResetControlRequested = 1;
  return reply(kZqOk);
}

int ShutdownControl() {
  if (d().shutdownControl == nullptr) return reply(kZqBadRequest);
  if (d().shutdownAllowed != nullptr) {
    const std::int32_t allowed = d().shutdownAllowed();
    if (allowed != 0) return reply(allowed);
  }
  // Unlike a reset, the shutdown is called at once, and its own status becomes the reply.
  return reply(d().shutdownControl());
}

int GetRunStatus() {
  reply(kZqOk);
  // Without a controlRunning function the answer is 0, the same as for a running control.
  const bool stopped = d().controlRunning != nullptr && d().controlRunning() == 0;
  return ZqInsertUint8(stopped ? 1 : 0);
}

int GetValueHandle() {
  if (!hasString()) return reply(kZqBadRequest);
  ZqExtractString(String1_128);
  if (d().getValueHandle == nullptr) return reply(kZqUnsupported);
  std::uint32_t handle = 0;
  std::uint8_t attribute = 0, kind = 0;
  const std::int32_t status = d().getValueHandle(String1_128, &handle, &attribute, &kind);
  int r = reply(status);
  // On failure the status stands alone; the handle, attribute and kind follow only a status of 0.
  if (status != 0) return r;
  ZqInsertUint32(handle);
  ZqInsertUint8(attribute);
  return ZqInsertUint8(kind);
}

int GetSymbolTableSize() {
  if (d().symbolCount == nullptr) return reply(kZqUnsupported);
  const std::uint16_t count = d().symbolCount();
  if (count == 0) return reply(kZqUnsupported);
  reply(kZqOk);
  return ZqInsertUint16(count);
}

// The symbol listing, plain or with initial values: as many whole records as fit.
int symbolListing(bool extended) {
  if (d().symbolRecord == nullptr) return reply(kZqUnsupported);
  if (!has(4)) return reply(kZqBadRequest);
  if (d().symbolCount == nullptr) {
    static_cast<void>(ZqExtractUint32());  // the argument is taken off the request unread
    return reply(kZqBadRequest);
  }
  const std::uint16_t total = d().symbolCount();
  const std::uint16_t first = ZqExtractUint16();
  std::uint16_t count = ZqExtractUint16();
  if (first >= total) return reply(kZqBadRequest);
  if (count == 0) return reply(kZqOk);
  // The sum is computed as int, so it cannot wrap at 16 bits. With 10 symbols, first 8 and count
  // 5, the count is cut to 2.
  if (first + count > total) count = static_cast<std::uint16_t>(total - first);
  int r = 0;
  std::uint16_t sent = 0;
  // The request counts symbols from 0 but symbolRecord numbers them from 1: first 0 with count 3
  // fetches numbers 1, 2 and 3.
  for (std::uint32_t number = first + 1u; number <= total && sent < count; ++number, ++sent) {
    ZqSymbolRecord record{};
    d().symbolRecord(static_cast<std::uint16_t>(number), &record);
    record.name[kZqStringBytes - 1] = '\0';
    if (wouldOverflow(static_cast<int>(std::strlen(record.name)) + 42)) break;
    // The status and the starting index go in once, and only after the first record has passed the
    // room check.
    if (sent == 0) {
      reply(kZqOk);
      ZqInsertUint16(first);
    }
    ZqInsertString(record.name);
    ZqInsertUint32(record.handle);
    ZqInsertUint8(record.kind);
    r = ZqInsertUint8(record.attribute);
    if (record.hasLimits) {
      PutValue(&record.minimum);
      r = PutValue(&record.maximum);
    }
    // Only kinds 2 and 3 carry the extra part. It has at least two bytes, a presence flag and a
    // size, and both are 0 when there is no initial value or it does not fit, so a reader can
    // still find the next record.
    if (extended && (record.kind == 2 || record.kind == 3)) {
      const int size = SizeOfValue(&record.initial);
      if (record.hasInitial && !wouldOverflow(size + 2)) {
        ZqInsertUint8(1);
        ZqInsertUint8(static_cast<std::uint8_t>(size));
        r = PutValue(&record.initial);
      } else {
        ZqInsertUint8(0);
        r = ZqInsertUint8(0);
      }
    }
  }
  return r;
}

int GetSymbolTable() { return symbolListing(false); }
int GetSymbolTableEx() { return symbolListing(true); }

int ReadValue() {
  if (!has(4)) return reply(kZqBadRequest);
  const std::uint32_t handle = ZqExtractUint32();
  if (handle == 0) return reply(kZqBadRequest);
  if (d().readValue == nullptr) return reply(kZqUnsupported);
  ZqValue value{};
  const std::int32_t status = d().readValue(handle, &value);
  int r = reply(status);
  if (status == 0) r = PutValue(&value);
  return r;
}

int ReadArray() {
  if (!has(8)) return reply(kZqBadRequest);
  const std::uint32_t handle = ZqExtractUint32();
  const std::uint16_t first = ZqExtractUint16();
  std::uint16_t count = ZqExtractUint16();
  if (handle == 0) return reply(kZqBadRequest);
  int size = 4;
  // Bits 20 to 23 of the handle choose the room reserved per item. For 0x00E00000 they give 0xE,
  // so size is 59 and the loop asks for 63 free bytes before each read.
  switch ((handle >> 20) & 0xF) {
    case 0xE: size = 59; break;
    case 0xC: size = 10; break;
    default: break;
  }
  // A count of 0 asks for everything from first on: with 10 items and first 4, count becomes 10,
  // then 14 exceeds 10 and it is cut to 6. Without an arraySize function a count of 0 stays 0 and
  // is refused below.
  if (d().arraySize != nullptr) {
    const std::uint32_t total = d().arraySize(handle);
    if (total == 0) count = 0;
    else if (count == 0) count = static_cast<std::uint16_t>(total);
    if (static_cast<std::uint32_t>(first) + count > total) count = static_cast<std::uint16_t>(total - first);
  }
  if (count == 0) return reply(kZqLimits);
  if (d().readArrayItem == nullptr) return reply(kZqUnsupported);
  int r = 0;
  for (std::uint32_t i = first; i < static_cast<std::uint32_t>(first) + count; ++i) {
    if (wouldOverflow(size + 4)) break;
    ZqValue item{};
    const std::int32_t status = d().readArrayItem(handle, &item, i);
    // One status, that of the first item, covers the whole reply. A later item that fails ends the
    // list without a status of its own.
    if (i == first) r = reply(status);
    if (status != 0) break;
    r = PutValue(&item);
  }
  return r;
}

int WriteValue() {
  if (!has(5)) return reply(kZqBadRequest);
  const std::uint32_t handle = ZqExtractUint32();
  ZqValue value{};
  value.kind = ZqExtractUint8();
  if (d().writeValue == nullptr) return reply(kZqUnsupported);
  // The kind byte must already be in the record, as GetValue is given that record to fill. If it
  // fails, its status is the reply and nothing is written.
  const int got = GetValue(&value, handle);
  if (got != 0) return reply(got);
  return reply(d().writeValue(handle, &value));
}

int SaveValues() {
  if (d().saveValues == nullptr) return reply(kZqUnsupported);
  return reply(d().saveValues());
}

int WriteArray() {
  if (!has(6)) return reply(kZqBadRequest);
  const std::uint32_t handle = ZqExtractUint32();
  std::uint16_t index = ZqExtractUint16();
  // The status is settled before the loop, which still takes every whole item off the request.
  // After the first failure the rest are read but not written, and that failure is what gets
  // reported; items stored earlier stay stored.
  std::int32_t status = d().writeArrayItem == nullptr ? kZqUnsupported : (handle == 0 ? kZqBadRequest : kZqOk);
  while (has(4)) {
    ZqValue value{};
    value.kind = kKindReal;
    static_cast<void>(GetValue(&value, handle));  // four bytes are there: a real is always taken
    if (status == kZqOk) status = d().writeArrayItem(handle, &value, index);
    index = static_cast<std::uint16_t>(index + 1);
  }
  return reply(status);
}

int BatchReadByHandles() {
  if (d().readValue == nullptr) return reply(kZqUnsupported);
  // This first OK is for the batch as a whole. Each handle then gets its own status, with a value
  // only after a 0.
  int r = reply(kZqOk);
  while (has(4)) {
    const std::uint32_t handle = ZqExtractUint32();
    // A zero handle gets a status in its place and the loop goes on, so answers stay in step with
    // the handles sent.
    if (handle == 0) {
      r = reply(kZqBadRequest);
      continue;
    }
    ZqValue value{};
    const std::int32_t status = d().readValue(handle, &value);
    // An item whose value would not fit whole ends the reply before it: its status 0 alone would
    // be read as the start of a value that is not there.
    if (status == 0 && wouldOverflow(1 + SizeOfValue(&value))) break;
    r = reply(status);
    if (status == 0) r = PutValue(&value);
  }
  return r;
}

int BatchWriteByHandles() {
  if (d().writeValue == nullptr) return reply(kZqUnsupported);
  int r = reply(kZqOk);
  while (has(4)) {
    const std::uint32_t handle = ZqExtractUint32();
    if (!has(1)) {
      r = reply(kZqBadRequest);
      break;
    }
    ZqValue value{};
    value.kind = ZqExtractUint8();
    const int got = GetValue(&value, handle);
    // A value that cannot be taken ends the batch, because the start of the next item is then
    // uncertain. A write the application refuses only yields its status, and the loop continues.
    // Earlier writes are not undone.
    if (got != 0) {
      r = reply(got);
      break;
    }
    r = reply(d().writeValue(handle, &value));
  }
  return r;
}

int ReadBytes() {
  if (!has(12)) return reply(kZqBadRequest);
  const std::uint32_t handle = ZqExtractUint32();
  const std::uint32_t offset = ZqExtractUint32();
  const std::uint32_t count = ZqExtractUint32();
  if (d().readBytes == nullptr) return reply(kZqUnsupported);
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  const std::int32_t status = d().readBytes(handle, &bytes, &size);
  if (status != 0) return reply(status);
  // A count of 0 asks for the size instead of the bytes; the offset plays no part in that answer.
  if (count == 0) {
    reply(kZqOk);
    ZqInsertUint32(size);
    return ZqInsertUint32(1);
  }
  if (offset >= size) return reply(kZqLimits);
  int r = reply(kZqOk);
  for (std::uint32_t i = offset; i < size && !wouldOverflow(1); ++i) r = ZqInsertUint8(bytes[i]);
  return r;
}

int BeginProgrammingMode() {
  if (d().programmingAllowed != nullptr) {
    const std::int32_t allowed = d().programmingAllowed();
    if (allowed != 0) return reply(allowed);
  }
  if (d().controlRunning == nullptr || d().beginProgramming == nullptr) return reply(kZqState);
  // Programming needs a stopped control. This and the length check come before the assignments, so
  // a refused request leaves the flag and both locations as they were.
  if (d().controlRunning() != 0) return reply(kZqLimits);
  if (!has(8)) return reply(kZqBadRequest);
  BeginProgrammingRequested = 1;
  StartProgramLocation = ZqExtractUint32();
  EndProgramLocation = ZqExtractUint32();
  return reply(kZqOk);
}

int EndProgrammingMode() {
  if (d().endProgramming == nullptr) return reply(kZqUnsupported);
  return reply(d().endProgramming());
}

int WriteToProgramMemory() {
  if (d().writeProgramMemory == nullptr) return reply(kZqUnsupported);
  if (!has(6)) return reply(kZqBadRequest);
  // The address is taken in its own statement because C++ does not fix the order in which call
  // arguments are evaluated; two extracts in one call could swap the fields.
  const std::uint32_t address = ZqExtractUint32();
  return reply(d().writeProgramMemory(address, ZqExtractUint16()));
}

int GetProtocolId() {
  reply(kZqOk);
  return ZqInsertString(QuenportVersion());
}

// An identifier read through its slot; `plain` getters always answer 0.
int identifier(std::int32_t (*get)(char*), bool plain) {
  if (get == nullptr) return reply(kZqUnsupported);
  // Emptied first, so a getter that writes nothing yields an empty string and not text left by an
  // earlier request.
  String1_128[0] = '\0';
  const std::int32_t status = get(String1_128);
  if (!plain && status != 0) return reply(status);
  reply(kZqOk);
  return ZqInsertString(String1_128);
}

int setIdentifier(std::int32_t (*set)(const char*)) {
  if (!hasString()) return reply(kZqBadRequest);
  ZqExtractString(String1_128);
  if (set == nullptr) return reply(kZqUnsupported);
  return reply(set(String1_128));
}

int GetSystemId() { return identifier(d().getSystemId, false); }
int GetControlId() { return identifier(d().getControlId, true); }
int SetControlId() { return setIdentifier(d().setControlId); }
int GetApplicationId() { return identifier(d().getApplicationId, true); }
int GetConfigId() { return identifier(d().getConfigId, false); }
int SetConfigId() { return setIdentifier(d().setConfigId); }
int GetProductId() { return identifier(d().getProductId, false); }

int ValidateSecurity() {
  if (d().validateSecurity == nullptr) return reply(kZqUnsupported);
  if (!has(5)) return reply(kZqBadRequest);
  // Extracted ahead of the call for the same reason as the program address: the level byte
  // precedes the 32-bit word in the request.
  const std::uint8_t level = ZqExtractUint8();
  return reply(d().validateSecurity(level, ZqExtractUint32()));
}

// Takes the user name and the password; false when either is missing.
bool takeCredentials() {
  if (!hasString()) return false;
  ZqExtractString(String1_128);
  if (!hasString()) return false;
  ZqExtractString(String2_128);
  return true;
}

// The password leaves the scratch as soon as it has been checked.
void forgetPassword() {
  // Writing through a volatile pointer keeps the compiler from dropping these stores as having no
  // later reader.
  volatile char* p = String2_128;
  for (int i = 0; i < kZqStringBytes; ++i) p[i] = 0;
}

// An account request on the user name and password of the request: the status and, on success,
// the account's level.
int accountRequest(std::int32_t (*operation)(const char*, const char*, std::uint8_t*)) {
  if (!takeCredentials()) {
    // The password may already be in the scratch when the request turns out to be incomplete, so
    // this path clears it too.
    forgetPassword();
    return reply(kZqBadRequest);
  }
  std::uint8_t level = 0;
  const std::int32_t status = operation(String1_128, String2_128, &level);
  forgetPassword();
  int r = reply(status);
  if (status == 0) r = ZqInsertUint8(level);
  return r;
}

int AccountSecurityLogin() {
  if (d().accountLogin == nullptr) return reply(kZqUnsupported);
  return accountRequest(d().accountLogin);
}

int QueryAccountSecurityLevel() {
  if (d().queryAccountLevel == nullptr) return reply(kZqUnsupported);
  // With no data in the request, the answer is the current session's level, or 0 without a
  // sessionLevel function. With data, the name and password are checked as for a login, but
  // through queryAccountLevel.
  if (!has(1)) {
    reply(kZqOk);
    return ZqInsertUint8(d().sessionLevel != nullptr ? d().sessionLevel() : 0);
  }
  return accountRequest(d().queryAccountLevel);
}

}  // namespace

// A new handler needs a row here, and kRequestMapCount must match: too many rows do not compile,
// while too few leave zeroed rows with code 0 and a null handler.
const RequestMapEntry_t RequestMap[kRequestMapCount] = {
    {0x00, Ping},
    {0x01, QuerySupportedFunctions},
    {0x10, ResetControl},
    {0x11, ShutdownControl},
    {0x12, GetRunStatus},
    {0x20, GetValueHandle},
    {0x21, GetSymbolTableSize},
    {0x22, GetSymbolTable},
    {0x23, ReadValue},
    {0x24, ReadArray},
    {0x25, WriteValue},
    {0x26, SaveValues},
    {0x27, WriteArray},
    {0x28, BatchReadByHandles},
    {0x29, BatchWriteByHandles},
    {0x2A, GetSymbolTableEx},
    {0x2B, ReadBytes},
    {0x44, BeginProgrammingMode},
    {0x45, EndProgrammingMode},
    {0x47, WriteToProgramMemory},
    {0x50, GetProtocolId},
    {0x51, GetSystemId},
    {0x52, GetControlId},
    {0x53, SetControlId},
    {0x54, GetApplicationId},
    {0x55, GetConfigId},
    {0x56, SetConfigId},
    {0x57, GetProductId},
    {0x60, ValidateSecurity},
    {0x61, AccountSecurityLogin},
    {0x62, QueryAccountSecurityLevel},
};
