// PDO objects, the receive-PDO buffers and the transmit-PDO timers of a network, and the three
// PDO mechanisms: initialisation, reception and synchronous transmission on SYNC.
#pragma once
#include <cstdint>

#include "canopen/canopen_calls.h"

struct CanOpenImage;

// The object behind 0x1400 + n - 1 (receive PDO n) and 0x1800 + n - 1 (transmit PDO n).
struct PdoCommParameter {
  std::uint8_t highestSubIndex = 5;
  std::uint32_t cobId = 0;       // sub-index 1; bit 31: not valid
  std::uint32_t configured = 0;  // 1 once the set-up wrote the COB-ID
  std::uint8_t transmissionType = 254;  // sub-index 2
  std::uint16_t inhibitTime = 0;        // sub-index 3
  std::uint8_t reserved = 0xFF;         // sub-index 4, not served
  std::uint16_t eventTimer = 0;         // sub-index 5
  std::uint8_t structure[2] = {0x20, 0x20};
};
inline constexpr std::uint32_t kPdoInvalid = 0x80000000u;

// The PDO mapping object: served on upload only.
struct PdoMapParameter {
  std::uint8_t count = 0;
  std::uint32_t* entries = nullptr;
  std::uint8_t structure[2] = {};
};

struct RxPdoBufferHeader {
  std::uint16_t count = 0;
  RxPdoBufferEntry* entries = nullptr;
  // Per receive PDO, the data bytes its unit maps into it, as its reader decodes them (0: no
  // reader); a frame that carries fewer is not that PDO. Without the list every frame is taken.
  const std::uint8_t* mappedBytes = nullptr;
};

struct TxPdoTimer {
  std::uint16_t unused0 = 0;
  std::uint16_t syncCountdown = 0;
  std::uint16_t unused1 = 0;
  std::uint16_t dataLength = 0;  // bytes sent on SYNC, written by the PDO's owner
};

struct PdoTimerArray {
  std::uint8_t count = 0;  // the PDOs the SYNC handler visits
  TxPdoTimer* entries = nullptr;
};

// What a network hands its receive-PDO callback.
struct RxPdoEvent {
  std::uint32_t kind;  // kRxPdoReceived
  std::uint32_t rpdo;  // from 1
};
inline constexpr std::uint32_t kRxPdoReceived = 3;

inline constexpr int kTxPdoSlotBytes = 28;

void InitializePdos(CanOpenImage* record);
// `length`: the data bytes the frame carries.
void ProcessReceivedPdo(CanOpenImage* record, RxPdoBufferHeader* buffers, std::uint16_t rpdo, const std::uint8_t* data,
                        std::uint16_t length);
void ProcessSyncTransmitPdos(CanOpenImage* record);

// The communication object of transmit PDO k + 1, or null when the dictionary lacks it.
PdoCommParameter* TxPdoCommParameter(const CanOpenImage* record, int k);
