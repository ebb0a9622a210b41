#include "canopen/canopen_pdo.h"

#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"

namespace {

// The PDO communication object at a dictionary position, when that entry is the one expected.
PdoCommParameter* commAt(const CanOpenImage* r, int base, int k, std::uint16_t firstIndex) {
  if (!r->OdTable || base == 0) return nullptr;
  const int position = base + k;
  if (position >= r->OdCount) return nullptr;
  const OdEntry& e = r->OdTable[position];
  if (e.index != firstIndex + k || e.dataType != kOdTypePdoComm) return nullptr;
  return static_cast<PdoCommParameter*>(e.object);
}

TxPdoTimer* txTimer(const CanOpenImage* r, int k) {
  if (!r->Timers || !r->Timers->txPdo || !r->Timers->txPdo->entries) return nullptr;
  return &r->Timers->txPdo->entries[k];
}

}  // namespace

void InitializePdos(CanOpenImage* r) {
  if (!r->OdTable) return;
  for (std::uint16_t position = 0; position < r->OdCount; ++position) {
    const OdEntry& e = r->OdTable[position];
    if (e.dataType != kOdTypePdoComm || !e.object) continue;
    auto* comm = static_cast<PdoCommParameter*>(e.object);
    if (e.index >= 0x1400 && e.index <= 0x15FF) {
      const int k = e.index - 0x1400;
      if (k < 4 && comm->configured == 0) comm->cobId = 0x200u + 0x100u * k + r->NodeId;
      if (r->RxPdoBuffers && r->RxPdoBuffers->entries && k < r->RxPdoBuffers->count)
        r->RxPdoBuffers->entries[k].newData = 0;
    } else if (e.index >= 0x1800 && e.index <= 0x19FF) {
      const int k = e.index - 0x1800;
      if (k < 4 && comm->configured == 0) comm->cobId = 0x180u + 0x100u * k + r->NodeId;
      TxPdoTimer* timer = txTimer(r, k);
      if (timer && comm->transmissionType <= 240) timer->syncCountdown = comm->transmissionType;
    }
  }
}

void ProcessReceivedPdo(CanOpenImage* r, RxPdoBufferHeader* buffers, std::uint16_t n, const std::uint8_t* data,
                        std::uint16_t length) {
  if (n < 1) return;
  const PdoCommParameter* comm = commAt(r, r->RxPdoCommPos, n - 1, 0x1400);
  if (!comm || comm->transmissionType <= 252) return;
  // Taken, a frame shorter than the mapping would hand its reader zeros for the bytes it lacks as
  // fresh values. It is dropped whole: the reader keeps its last values and its time-out runs on.
  if (buffers && buffers->count >= n) {
    if (buffers->mappedBytes && length < buffers->mappedBytes[n - 1]) return;
    if (buffers->entries)
      for (int i = 0; i < 8; ++i) buffers->entries[n - 1].data[i] = data[i];
  }
  if (r->RxPdoCallback) {
    RxPdoEvent event{kRxPdoReceived, n};
    r->RxPdoCallback(&event);
  }
}

void ProcessSyncTransmitPdos(CanOpenImage* r) {
  if (!r->Timers || !r->Timers->txPdo || !r->TxPdoData) return;
  const int count = r->Timers->txPdo->count;
  for (int k = 0; k < count; ++k) {
    const PdoCommParameter* comm = commAt(r, r->TxPdoCommPos, k, 0x1800);
    TxPdoTimer* timer = txTimer(r, k);
    if (!comm || !timer || (comm->cobId & kPdoInvalid) != 0) continue;
    if (timer->syncCountdown > comm->transmissionType) timer->syncCountdown = comm->transmissionType;
    if (comm->transmissionType == 0 || comm->transmissionType > 240) continue;
    // A countdown of 0 (a PDO made synchronous after the initialisation) wraps round here and is
    // lowered to the type at the next SYNC, so the PDO starts a full period later, not at once.
    if (--timer->syncCountdown != 0) continue;
    timer->syncCountdown = comm->transmissionType;
    CanOpenFrame f;
    f.identifier = (comm->cobId & 0x7FF) << 21;
    f.length = timer->dataLength > 8 ? 8 : timer->dataLength;
    const std::uint8_t* slot = r->TxPdoData + k * kTxPdoSlotBytes;
    for (int i = 0; i < f.length; ++i) f.data[i] = slot[i];
    CanOpenDriverTxRequest(r->ControllerId, &f);
  }
}

PdoCommParameter* TxPdoCommParameter(const CanOpenImage* r, int k) { return commAt(r, r->TxPdoCommPos, k, 0x1800); }
