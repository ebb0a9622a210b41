/*
 * Defines the communication objects of networks B and C and builds both dictionaries with network
 * A's helpers: each network gets a CommProfile, its objects are reset, then its entries are
 * written. The two error registers are shared with network A and are not cleared here.
 */
#include "canopen/network_bc_objects.h"

#include "canopen/canopen_networks.h"
#include "canopen/network_a_dictionary.h"

SdoParameter Sdo1B, Sdo1C;
SdoParameter cSdoB[kClientSdosB];
SdoResponseData ResponseDataSdoB[kClientSdosB];
PdoCommParameter RxPdoCommunicationTableB[kRxPdosB], TxPdoCommunicationTableB[kTxPdosB];
PdoCommParameter RxPdoCommunicationTableC[kPdosC], TxPdoCommunicationTableC[kPdosC];
std::uint16_t ProducerHeartbeatTimeB = 0, ProducerHeartbeatTimeC = 0;
IdentityObject IdentityB, IdentityC;

namespace {
std::uint32_t CAN_BDeviceType = 0, CAN_CDeviceType = 0;
}  // namespace

void BuildNetworkBCDictionaries() {
  const CommProfile b = {&CAN_BDeviceType, &SyncCobIdB, &ProducerHeartbeatTimeB, &IdentityB, &Sdo1B, cSdoB,
                         kClientSdosB, RxPdoCommunicationTableB, kRxPdosB, TxPdoCommunicationTableB, kTxPdosB};
  // Network C has no client SDO.
  const CommProfile c = {&CAN_CDeviceType, &SyncCobIdC, &ProducerHeartbeatTimeC, &IdentityC, &Sdo1C, nullptr,
                         0, RxPdoCommunicationTableC, kPdosC, TxPdoCommunicationTableC, kPdosC};
  ResetProfileObjects(b, ResponseDataSdoB);
  // The null response array is never indexed, because a client count of 0 skips the client loop.
  ResetProfileObjects(c, nullptr);
  FillCommProfile(CANOpenBCommProfileArea, b);
  FillCommProfile(CANOpenCCommProfileArea, c);
}
