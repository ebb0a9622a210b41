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

void BuildNetworkADictionary() {
  Sdo1A = sdoBefore(2, nullptr);
  for (int k = 0; k < kClientSdosA; ++k) {
    ResponseDataSdoA[k] = SdoResponseData{};
    cSdoA[k] = sdoBefore(3, &ResponseDataSdoA[k]);
  }
  for (int k = 0; k < kPdosA; ++k) {
    RxPdoCommunicationTableA[k] = pdoBefore(0x0C000201);
    TxPdoCommunicationTableA[k] = pdoBefore(0x0C000181);
  }
  ProducerHeartbeatTimeA = 0;
  IdentityA = IdentityObject{};
  IdentityA.value[0] = kMakerVendorId;
  ErrorRegister = 0;
  ManufacturerErrorRegister = 0;

  OdEntry* od = CANOpenACommProfileArea;
  int at = 0;
  od[at++] = {0x0020, kDefinition, kOdTypeByteList, kReadOnly, PdoComDefStruct};
  od[at++] = {0x0022, kDefinition, kOdTypeByteList, kReadOnly, SdoDefStruct};
  od[at++] = {0x0023, kDefinition, kOdTypeByteList, kReadOnly, IdentityDefStruct};
  od[at++] = {0x1000, kVariable, kOdTypeUnsigned32, kReadOnly, &CAN_ADeviceType};
  od[at++] = {0x1001, kVariable, kOdTypeUnsigned8, kReadOnly, &ErrorRegister};
  od[at++] = {0x1002, kVariable, kOdTypeUnsigned32, kReadOnly, &ManufacturerErrorRegister};
  od[at++] = {0x1005, kVariable, kOdTypeUnsigned32, kReadOnly, &SyncCobIdA};
  od[at++] = {0x1017, kVariable, kOdTypeUnsigned16, kReadOnly, &ProducerHeartbeatTimeA};
  od[at++] = {0x1018, kRecord, kOdTypeIdentity, kReadOnly, &IdentityA};
  od[at++] = {0x1200, kRecord, kOdTypeSdoParameter, kReadWrite, &Sdo1A};
  for (int k = 0; k < kClientSdosA; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1280 + k), kRecord, kOdTypeSdoParameter, kReadWrite, &cSdoA[k]};
  for (int k = 0; k < kPdosA; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1400 + k), kRecord, kOdTypePdoComm, kReadWrite, &RxPdoCommunicationTableA[k]};
  for (int k = 0; k < kPdosA; ++k)
    od[at++] = {static_cast<std::uint16_t>(0x1800 + k), kRecord, kOdTypePdoComm, kReadWrite, &TxPdoCommunicationTableA[k]};
  od[at] = {0xFFFF, 0xFF, 0xFF, 0xFF, kOdAbsentObject};
}
