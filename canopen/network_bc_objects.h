// The dictionaries of networks B (the remote I/O nodes, 40 entries) and C (the KB-7 unit, 19
// entries) and the objects behind them: own SDO server, network B's five client SDOs, the PDO
// communication objects, the producer heartbeat time (0x1017) and the identity (0x1018). Their
// set-ups (canopen/network_bc_setup.h) and the supervision write into these objects.
#pragma once
#include <cstdint>

#include "canopen/canopen_pdo.h"
#include "canopen/canopen_sdo.h"

inline constexpr int kClientSdosB = 5, kRxPdosB = 13, kTxPdosB = 11, kPdosC = 4;

extern SdoParameter Sdo1B, Sdo1C;
extern SdoParameter cSdoB[kClientSdosB];  // cSdo1B .. cSdo5B
extern SdoResponseData ResponseDataSdoB[kClientSdosB];
extern PdoCommParameter RxPdoCommunicationTableB[kRxPdosB], TxPdoCommunicationTableB[kTxPdosB];
extern PdoCommParameter RxPdoCommunicationTableC[kPdosC], TxPdoCommunicationTableC[kPdosC];
extern std::uint16_t ProducerHeartbeatTimeB, ProducerHeartbeatTimeC;
extern IdentityObject IdentityB, IdentityC;

// Dictionary positions of the objects the identifier tables point at.
inline constexpr std::uint16_t kOdPosSync = 6, kOdPosServer = 9, kOdPosClientB = 10, kOdPosRxPdoB = 15,
                               kOdPosTxPdoB = 28, kOdPosRxPdoC = 10, kOdPosTxPdoC = 14;

// Both dictionaries and every object to the values they hold before the first set-up.
void BuildNetworkBCDictionaries();
