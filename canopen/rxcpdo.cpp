#include "canopen/rxcpdo.h"

#include <cmath>

#include "blocks/deviceblocks.h"
#include "blocks/rxcpdofields.h"
#include "canopen/canbytes.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_block_words.h"
#include "canopen/pdoreceipt.h"
#include "image/kernel.h"

namespace rxcpdo {
namespace {

constexpr int kNetworkC = 2;
constexpr std::int32_t kEntries = sizeof(RxPdoBufferC) / sizeof(RxPdoBufferC[0]);

// The started receive blocks by buffer entry, for the set-up; a null field array where none is.
BlockFrame started[kEntries] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
// The started field blocks by buffer entry: a set-up that restarts an entry's time-out also makes
// its fields see the time-out afresh. Eight byte-wide fields fill a message.
constexpr int kFieldsPerEntry = 8;
BlockFrame startedFields[kEntries][kFieldsPerEntry] = {};

// Network C set up at start: without it nothing is received.
bool networkInUse() {
  const std::int32_t* w = CanNetworkBlock.inUse[kNetworkC];
  return w != nullptr && *w == 1;
}

RxPdoBufferEntry* entryAt(std::int32_t entry) {
  return entry >= 0 && entry < kEntries ? &RxPdoBufferC[entry] : nullptr;
}

std::int32_t passMs(const BlockFrame& f) { return static_cast<std::int32_t>(std::lround(f.dt * 1000.0f)); }

// The field's bytes, little-endian, read in a locked section of their own: a message that arrives
// meanwhile may change the next field, never tear this one.
std::uint32_t fieldAt(const RxPdoBufferEntry& e, std::int32_t first, std::int32_t width) {
  const int key = vx::intLock();
  const std::uint32_t v = width == 32   ? canbytes::getU32(&e.data[first])
                          : width == 16 ? canbytes::getU16(&e.data[first])
                                        : e.data[first];
  vx::intUnlock(key);
  return v;
}

}  // namespace

void rxStep(const BlockFrame& f) {
  RxPdoBufferEntry* e = entryAt(f[kEntry]);
  if (!e || !networkInUse() || f[kEnable] != 1) return;
  const std::int32_t pass = passMs(f);
  std::int32_t& age = f[kOldData];
  BoolWord& timedOut = f[kMsgTo];
  f[kNewData] = pdoreceipt::takeNewData(*e);
  if (f[kNewData] == 1) {
    pdoreceipt::arrived(f[kDataRate], age, pass);
    timedOut = 0;
    return;
  }
  pdoreceipt::silent(age, pass);
  if (timedOut == 0 && age >= f[kTimeout]) timedOut = 1;
}

void rxStart(const BlockFrame& f) {
  const std::int32_t entry = f[kEntry];
  if (entry >= 0 && entry < kEntries) started[entry] = f;
}

void rxStop(const BlockFrame& f) {
  const std::int32_t entry = f[kEntry];
  if (entry >= 0 && entry < kEntries) started[entry] = BlockFrame{nullptr, 0};
}

void objStart(const BlockFrame& f) {
  const std::int32_t entry = f[kObjEntry];
  if (entry < 0 || entry >= kEntries) return;
  for (BlockFrame& slot : startedFields[entry]) {
    if (slot.field == nullptr || slot.field == f.field) {
      slot = f;
      return;
    }
  }
}

void objStop(const BlockFrame& f) {
  for (auto& fields : startedFields)
    for (BlockFrame& slot : fields)
      if (slot.field == f.field) slot = BlockFrame{nullptr, 0};
}

void objStep(const BlockFrame& f) {
  const std::int32_t first = f[kByte];
  const std::int32_t width = f[kWidth];
  RxPdoBufferEntry* e = entryAt(f[kObjEntry]);
  // The last byte is compared, not summed: a byte position near the top of its type may not wrap.
  if (!e || (width != 8 && width != 16 && width != 32) || first < 0 || first > 8 - width / 8) return;
  if (!networkInUse() || f[kObjEnable] != 1) return;
  std::int32_t& raw = f[kRaw];
  BoolWord& timeoutSeen = f[kTimeoutSeen];
  const bool timeoutRose = f[kObjMsgTo] == 1 && timeoutSeen == 0;
  timeoutSeen = f[kObjMsgTo];
  if (f[kNew] != 1) {
    if (timeoutRose) f[kIout] = raw = f[kDefault];
    return;
  }
  const std::uint32_t word = fieldAt(*e, first, width);
  raw = static_cast<std::int32_t>(word);
  f[kIout] = raw;
  // The reserved values of the top byte: all ones says not supported, one below it an error.
  const std::uint32_t top = word >> (width - 8);
  if (top == 0xFFu) {
    f[kNotSup] = 1;
    return;
  }
  f[kNotSup] = 0;
  f[kError] = top == 0xFEu ? 1 : 0;
}

}  // namespace rxcpdo

void RxcPdoSetUp(std::int32_t entry, std::int32_t cobId) {
  using namespace rxcpdo;
  if (entry < 0 || entry >= kEntries || started[entry].field == nullptr) return;
  const BlockFrame& f = started[entry];
  f[kCanIdOut] = cobId;
  f[kMsgTo] = 0;
  // A unit still silent times out again at the next pass, before the fields could see the 0: they
  // take their defaults (as they now stand) once more.
  for (const BlockFrame& field : startedFields[entry])
    if (field.field != nullptr) field[kTimeoutSeen] = 0;
}

bool RegisterRxcPdoBlocks() {
  using namespace rxcpdo;
  return RegisterDeviceBlock(DeviceType::RXC_PDO, DeviceBlockCode{rxStep, rxStart, rxStop}) ==
             DeviceRegistration::Done &&
         RegisterDeviceBlock(DeviceType::RXC_PDO_OBJ, DeviceBlockCode{objStep, objStart, objStop}) == DeviceRegistration::Done;
}
