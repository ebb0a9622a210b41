// The steps every network's set-up shares: SDO COB-IDs on a node, a configured PDO, the bit rate.
#pragma once
#include <cstdint>

#include "canopen/canopen.h"
#include "canopen/canopen_pdo.h"
#include "canopen/canopen_sdo.h"

// An SDO COB-ID keeps its function code (bits 10..7) and takes the node in bits 6..0.
inline std::uint32_t withNode(std::uint32_t cobId, std::int32_t node) {
  return (cobId & 0x780u) | (static_cast<std::uint32_t>(node) & 0x7Fu);
}

inline void setSdoCobIds(SdoParameter& sdo, std::int32_t node) {
  sdo.cobIdClientToServer = withNode(sdo.cobIdClientToServer, node);
  sdo.cobIdServerToClient = withNode(sdo.cobIdServerToClient, node);
}

inline void setClientSdo(SdoParameter& sdo, std::int32_t node) {
  setSdoCobIds(sdo, node);
  sdo.nodeId = static_cast<std::uint8_t>(node);
}

inline void setPdo(PdoCommParameter& pdo, std::uint32_t cobId, std::uint8_t transmissionType) {
  pdo.cobId = cobId;
  pdo.transmissionType = transmissionType;
  pdo.configured = 1;
}

// Bit-rate codes 0..3; any other code keeps the rate the record has.
inline void setBaudRate(CanOpenImage& r, std::int32_t code) {
  constexpr std::uint16_t kRates[] = {125, 250, 500, 1000};
  if (code >= 0 && code <= 3) r.BaudRate = kRates[code];
}

// The record's port, tick, bit rate and node, with its error counts cleared.
inline void setRecord(CanOpenImage& r, std::uint8_t port, std::int32_t baudCode, std::int32_t ownNode) {
  r.ControllerId = port;
  r.TimerTick = port == 0 ? 10000 : 20000;
  setBaudRate(r, baudCode);
  r.NmtState = 0;
  r.NodeId = static_cast<std::uint8_t>(ownNode);
  r.Errors = 0;
  r.BusOff = 0;
}

inline constexpr std::uint8_t kNotSynced = 254;
