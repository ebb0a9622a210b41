// Network A's object dictionary (134 entries sorted by index) and the objects behind it: the
// communication objects of its SDO server, its nineteen client SDOs and its 52 receive and 52
// transmit PDOs, the producer heartbeat time and the identity. The set-up of the network
// (canopen/network_a_setup.h) and the supervision write into these objects.
#pragma once
#include <cstdint>

#include "canopen/canopen_obj_dctn.h"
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

// The communication profile every network's dictionary lists, in index order: the shared record
// definitions, device type, error registers, SYNC COB-ID, producer heartbeat time, identity, own
// SDO server, client SDOs, receive and transmit PDOs, then the terminator. The objects keep their
// values; only the entries are written.
struct CommProfile {
  std::uint32_t* deviceType;
  std::uint32_t* syncCobId;
  std::uint16_t* producerHeartbeat;
  IdentityObject* identity;
  SdoParameter* server;
  SdoParameter* clients;
  int clientCount;
  PdoCommParameter* rx;
  int rxCount;
  PdoCommParameter* tx;
  int txCount;
};
void FillCommProfile(OdEntry* od, const CommProfile& p);
// The objects of a profile to their values before the first set-up: the client SDOs answering into
// `responses`, the PDOs holding the words of an unconfigured PDO.
void ResetProfileObjects(const CommProfile& p, SdoResponseData* responses);
