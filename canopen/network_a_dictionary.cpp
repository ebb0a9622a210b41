/*
 * Defines network A's communication objects and builds the dictionary entries that point at them.
 * BuildNetworkADictionary describes the objects in a CommProfile, lets ResetProfileObjects write
 * their starting values, then has FillCommProfile write the entries. Both helpers work from the
 * profile they are given, so networks B and C are built with them too. The entries hold addresses,
 * so a later set-up changes the objects and leaves the entries as they are.
 */
#include "canopen/network_a_dictionary.h"

#include "canopen/canopen_networks.h"

SdoParameter Sdo1A;
SdoParameter cSdoA[kClientSdosA];
SdoResponseData ResponseDataSdoA[kClientSdosA];
PdoCommParameter RxPdoCommunicationTableA[kPdosA], TxPdoCommunicationTableA[kPdosA];
std::uint16_t ProducerHeartbeatTimeA = 0;
IdentityObject IdentityA;
const std::uint32_t kMakerVendorId = 0x000000A2;

namespace {

// The record definitions and the two error registers, shared with the dictionaries of networks B
// and C.
std::uint8_t PdoComDefStruct[] = {5, 7, 5, 6, 5, 6, 7};
std::uint8_t SdoDefStruct[] = {3, 7, 7, 5, 7};
std::uint8_t IdentityDefStruct[] = {4, 7, 7, 7, 7, 7};
std::uint8_t ErrorRegister = 0;
std::uint32_t ManufacturerErrorRegister = 0;
std::uint32_t CAN_ADeviceType = 0;

constexpr std::uint8_t kDefinition = 6, kVariable = 7, kRecord = 9;
constexpr std::uint8_t kReadWrite = 0, kReadOnly = 2;

// Node id 0 leaves both COB-IDs at their bare bases, 0x600 for requests and 0x580 for answers.
SdoParameter sdoBefore(std::uint8_t highestSubIndex, SdoResponseData* response) {
  SdoParameter p;
  p.highestSubIndex = highestSubIndex;
  p.cobIdClientToServer = 0x600;
  p.cobIdServerToClient = 0x580;
  p.nodeId = 0;
  p.response = response;
  return p;
}

PdoCommParameter pdoBefore(std::uint32_t cobIdWord) {
  PdoCommParameter p;
  p.cobId = cobIdWord;
  return p;
}

}  // namespace

void ResetProfileObjects(const CommProfile& p, SdoResponseData* responses) {
  *p.server = sdoBefore(2, nullptr);
  // Client k answers into responses[k], so the array needs clientCount elements; with a count of 0
  // it is not touched and may be null.
  for (int k = 0; k < p.clientCount; ++k) {
    responses[k] = SdoResponseData{};
    p.clients[k] = sdoBefore(3, &responses[k]);
  }
  for (int k = 0; k < p.rxCount; ++k) p.rx[k] = pdoBefore(0x0C000201);
  for (int k = 0; k < p.txCount; ++k) p.tx[k] = pdoBefore(0x0C000181);
  *p.producerHeartbeat = 0;
  *p.identity = IdentityObject{};
  // Written after the identity is cleared, or the clearing would erase it.
  p.identity->value[0] = kMakerVendorId;
}

// The order fixes the positions that the kOdPos constants name: ten fixed entries fill 0 to 9,
// with SYNC at 6 and the server at 9. For network A the clients follow from 10, the receive PDOs
// from 10 + 19 = 29, the transmit PDOs from 29 + 52 = 81, and the terminator lands at 133. An
// entry added in between shifts the later ones.
void FillCommProfile(OdEntry* od, const CommProfile& p) {
  int at = 0;
  od[at++] = {0x0020, kDefinition, kOdTypeByteList, kReadOnly, PdoComDefStruct};
  od[at++] = {0x0022, kDefinition, kOdTypeByteList, kReadOnly, SdoDefStruct};
  od[at++] = {0x0023, kDefinition, kOdTypeByteList, kReadOnly, IdentityDefStruct};
  od[at++] = {0x1000, kVariable, kOdTypeUnsigned32, kReadOnly, p.deviceType};
  od[at++] = {0x1001, kVariable, kOdTypeUnsigned8, kReadOnly, &ErrorRegister};
  od[at++] = {0x1002, kVariable, kOdTypeUnsigned32, kReadOnly, &ManufacturerErrorRegister};
  od[at++] = {0x1005, kVariable, kOdTypeUnsigned32, kReadOnly, p.syncCobId};
  od[at++] = {0x1017, kVariable, kOdTypeUnsigned16, kReadOnly, p.producerHeartbeat};
  od[at++] = {0x1018, kRecord, kOdTypeIdentity, kReadOnly, p.identity};
  od[at++] = {0x1200, kRecord, kOdTypeSdoParameter, kReadWrite, p.server};
  for (int k = 0; k < p.clientCount; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1280 + k), kRecord, kOdTypeSdoParameter, kReadWrite, &p.clients[k]};
  for (int k = 0; k < p.rxCount; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1400 + k), kRecord, kOdTypePdoComm, kReadWrite, &p.rx[k]};
  for (int k = 0; k < p.txCount; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1800 + k), kRecord, kOdTypePdoComm, kReadWrite, &p.tx[k]};
  od[at] = {0xFFFF, 0xFF, 0xFF, 0xFF, kOdAbsentObject};
}

void BuildNetworkADictionary() {
  const CommProfile a = {&CAN_ADeviceType, &SyncCobIdA, &ProducerHeartbeatTimeA, &IdentityA, &Sdo1A, cSdoA,
                         kClientSdosA, RxPdoCommunicationTableA, kPdosA, TxPdoCommunicationTableA, kPdosA};
  ResetProfileObjects(a, ResponseDataSdoA);
  // The error registers belong to no profile, so ResetProfileObjects does not clear them.
  ErrorRegister = 0;
  ManufacturerErrorRegister = 0;
  FillCommProfile(CANOpenACommProfileArea, a);
}
