#include "canopen/rx4pdo.h"

#include "blocks/deviceblocks.h"
#include "blocks/pdofields.h"
#include "canopen/canopen_networks.h"
#include "canopen/canopen_pdo.h"
#include "canopen/network_block_words.h"
#include "canopen/pdoreceipt.h"
#include "data/vartables.h"
#include "image/kernel.h"

namespace rx4pdo {
namespace {

constexpr int kPassMs = 10;
constexpr std::uint8_t kCyclic = 1;     // sent on every SYNC
constexpr std::uint8_t kNotCyclic = 254;  // never sent by the SYNC handler

bool word(const std::int32_t* w) { return w != nullptr && *w == 1; }

// Network A started at set-up and enabled now: without both nothing is received or sent.
bool networkStarted() { return word(CanNetworkBlock.inUse[0]); }
bool networkRunning() { return networkStarted() && word(CanNetworkBlock.networkAEnable); }

// The buffer entry a block names, or null for one outside the buffer.
RxPdoBufferEntry* entryAt(std::int32_t entry) {
  constexpr std::int32_t count = sizeof(RxPdoBufferA) / sizeof(RxPdoBufferA[0]);
  return entry >= 0 && entry < count ? &RxPdoBufferA[entry] : nullptr;
}

}  // namespace

void rxStep(const BlockFrame& f) {
  RxPdoBufferEntry* e = entryAt(f[kEntry]);
  if (!e || !networkRunning() || f[kEnable] != 1) return;
  auto& silence = f[kOldData];
  auto& timedOut = f[kMsgTo];
  f[kNewData] = pdoreceipt::takeNewData(*e);
  if (f[kNewData] == 1) {
    pdoreceipt::arrived(f[kDataRate], silence, kPassMs);
    timedOut = 0;
    return;
  }
  pdoreceipt::silent(silence, kPassMs);
  if (timedOut == 0 && silence >= f[kTimeout]) timedOut = 1;
}

void objStep(const BlockFrame& f) {
  const std::int32_t first = f[kByte];
  const bool wide = f[kWidth] == 16;
  RxPdoBufferEntry* e = entryAt(f[kObjEntry]);
  // The last byte is compared, not summed: a byte position near the top of its type may not wrap.
  if (!e || first < 0 || first > (wide ? 6 : 7)) return;
  if (!networkRunning() || f[kObjEnable] != 1) return;
  auto& value = f[kIout];
  auto& hold = f[kHold];
  if (f[kNew] != 1) {
    if (f[kObjMsgTo] == 1) value = hold = 0;
    return;
  }
  const int key = vx::intLock();
  hold = e->data[first] + (wide ? 256 * e->data[first + 1] : 0);
  vx::intUnlock(key);
  const std::int32_t notSupported = wide ? 0xFF00 : 0xFF;
  const std::int32_t errorValue = wide ? 0xFE00 : 0xFE;
  value = hold & (wide ? 0xFFFF : 0xFF);
  // The reserved values: all-ones in the high part says not supported, one below it an error.
  if ((value & notSupported) == notSupported) {
    f[kNotSup] = 1;
    return;
  }
  f[kNotSup] = 0;
  f[kError] = (value & errorValue) == errorValue ? 1 : 0;
}

void txStep(const BlockFrame& f) {
  // Before network A was set up the types are the set-up's; nothing is touched.
  if (!networkStarted()) return;
  const std::int32_t tpdo = f[kTpdo];
  if (tpdo < 1 || tpdo > kTxPdoSynced[0]) return;
  const int k = tpdo - 1;
  PdoCommParameter* comm = TxPdoCommParameter(&COImagesApp[0], k);
  if (!word(CanNetworkBlock.networkAEnable) || f[kSend] != 1) {
    // Out of the SYNC transmission; the data stay for the next enable.
    if (comm) comm->transmissionType = kNotCyclic;
    return;
  }
  const std::int32_t length = f[kLength];
  const auto count = static_cast<std::uint32_t>(f[kCount]);
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(count & 0xFFu),
                                 static_cast<std::uint8_t>((count >> 8) & 0xFFu),
                                 static_cast<std::uint8_t>(f[kCommand] & 0xFF)};
  std::uint8_t* slot = COAFifoTx + k * kTxPdoSlotBytes;
  for (int i = 0; i < 8; ++i) slot[i] = i < length && i < 3 ? bytes[i] : 0;
  TxPdoTimerA[k].dataLength = static_cast<std::uint16_t>(length < 0 ? 0 : length > 3 ? 3 : length);
  if (comm) comm->transmissionType = kCyclic;
}

}  // namespace rx4pdo

bool RegisterRx4PdoBlocks() {
  using namespace rx4pdo;
  return RegisterDeviceBlock(DeviceType::RX_PDO, DeviceBlockCode{.step = rxStep}) == DeviceRegistration::Done &&
         RegisterDeviceBlock(DeviceType::RX_PDO_OBJ, DeviceBlockCode{.step = objStep}) == DeviceRegistration::Done &&
         RegisterDeviceBlock(DeviceType::TX_PDO, DeviceBlockCode{.step = txStep}) == DeviceRegistration::Done;
}
