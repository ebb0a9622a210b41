// Network A's object dictionary (134 entries sorted by index) and the objects behind it: the
// communication objects of its SDO server, its nineteen client SDOs and its 52 receive and 52
// transmit PDOs, the producer heartbeat time and the identity. The set-up of the network
// (canopen/network_a_setup.h) and the supervision write into these objects.
#pragma once
#include <cstdint>

#include "canopen/canopen_pdo.h"
#include "canopen/canopen_sdo.h"

inline constexpr int kClientSdosA = 19;
inline constexpr int kPdosA = 52;

extern SdoParameter Sdo1A;
extern SdoParameter cSdoA[kClientSdosA];  // cSdo1A .. cSdo19A
extern SdoResponseData ResponseDataSdoA[kClientSdosA];
extern PdoCommParameter RxPdoCommunicationTableA[kPdosA], TxPdoCommunicationTableA[kPdosA];
extern std::uint16_t ProducerHeartbeatTimeA;
extern IdentityObject IdentityA;
extern const std::uint32_t kMakerVendorId;

// Dictionary positions of the objects the identifier table points at.
inline constexpr std::uint16_t kOdPosSyncA = 6, kOdPosServerA = 9, kOdPosClientA = 10, kOdPosRxPdoA = 29,
                               kOdPosTxPdoA = 81;

// The dictionary and every object to the values they hold before the first set-up.
void BuildNetworkADictionary();
