// The actuator units' PDO blocks on network A: a received PDO's flag, interval and time-out
// (RX_PDO), one object decoded from it (RX_PDO_OBJ), and the fill of one of a unit's cyclic
// transmit PDOs (TX_PDO). Their fields are in the catalogue (blocks/devicetypes.cpp).
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"

namespace rx4pdo {

// Field positions of RX_PDO.
enum RxField : int { kNewData, kOldData, kDataRate, kMsgTo, kCanIdOut, kReadId, kTimeout, kEntry, kEnable };
// Field positions of RX_PDO_OBJ.
enum ObjField : int { kIout, kNotSup, kError, kObjEntry, kByte, kWidth, kNew, kObjMsgTo, kObjEnable, kHold };
// Field positions of TX_PDO: a demand count (low byte first) and a command byte, of which the
// first LENGTH bytes are sent.
enum TxField : int { kCanIdOutTx, kTpdo, kLength, kCount, kCommand, kSend };

void rxStep(const BlockFrame& f);
void objStep(const BlockFrame& f);
void txStep(const BlockFrame& f);

}  // namespace rx4pdo

// Registers the three types' code; false when another code holds one of them.
[[nodiscard]] bool RegisterRx4PdoBlocks();
