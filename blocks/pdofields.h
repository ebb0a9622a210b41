// The actuator units' PDO block types on network A, for the catalogue (blocks/devicetypes.cpp)
// and for the code that canopen/ registers for them (canopen/rx4pdo.h): a received PDO's flag,
// interval and time-out (RX_PDO), one object decoded from it (RX_PDO_OBJ), and the fill of one of
// a unit's cyclic transmit PDOs (TX_PDO).
#pragma once
#include "blocks/fielddefs.h"

namespace rx4pdo {
using namespace fields;

inline constexpr FieldDef kRxFields[] = {
    out("NEW_DATA", Bool), out("OLD_DATA", Int), out("DATA_RATE", Real), out("MSG_TO", Bool), out("CAN_ID_OUT", Int),
    out("READ_ID", Int),   in("TIMEOUT", Int),   in("ENTRY", Int),        in("ENABLE", Bool),
};
inline constexpr Field<Bool> kNewData = fieldOf(kRxFields, "NEW_DATA");
inline constexpr Field<Int> kOldData = fieldOf(kRxFields, "OLD_DATA");
inline constexpr Field<Real> kDataRate = fieldOf(kRxFields, "DATA_RATE");
inline constexpr Field<Bool> kMsgTo = fieldOf(kRxFields, "MSG_TO");
inline constexpr Field<Int> kTimeout = fieldOf(kRxFields, "TIMEOUT");
inline constexpr Field<Int> kEntry = fieldOf(kRxFields, "ENTRY");
inline constexpr Field<Bool> kEnable = fieldOf(kRxFields, "ENABLE");

inline constexpr FieldDef kObjFields[] = {
    out("IOUT", Int),  out("NOT_SUP", Bool), out("ERROR", Bool),  in("ENTRY", Int),    in("BYTE", Int),
    in("WIDTH", Int),  in("NEW", Bool),      in("MSG_TO", Bool),  in("ENABLE", Bool),  hidden("HOLD", Int),
};
inline constexpr Field<Int> kIout = fieldOf(kObjFields, "IOUT");
inline constexpr Field<Bool> kNotSup = fieldOf(kObjFields, "NOT_SUP");
inline constexpr Field<Bool> kError = fieldOf(kObjFields, "ERROR");
inline constexpr Field<Int> kObjEntry = fieldOf(kObjFields, "ENTRY");
inline constexpr Field<Int> kByte = fieldOf(kObjFields, "BYTE");
inline constexpr Field<Int> kWidth = fieldOf(kObjFields, "WIDTH");
inline constexpr Field<Bool> kNew = fieldOf(kObjFields, "NEW");
inline constexpr Field<Bool> kObjMsgTo = fieldOf(kObjFields, "MSG_TO");
inline constexpr Field<Bool> kObjEnable = fieldOf(kObjFields, "ENABLE");
inline constexpr Field<Int> kHold = fieldOf(kObjFields, "HOLD");

// A demand count (low byte first) and a command byte, of which the first LENGTH bytes are sent.
inline constexpr FieldDef kTxFields[] = {
    out("CAN_ID_OUT", Int), in("TPDO", Int), in("LENGTH", Int), in("COUNT", Int), in("COMMAND", Int), in("SEND", Bool),
};
inline constexpr Field<Int> kTpdo = fieldOf(kTxFields, "TPDO");
inline constexpr Field<Int> kLength = fieldOf(kTxFields, "LENGTH");
inline constexpr Field<Int> kCount = fieldOf(kTxFields, "COUNT");
inline constexpr Field<Int> kCommand = fieldOf(kTxFields, "COMMAND");
inline constexpr Field<Bool> kSend = fieldOf(kTxFields, "SEND");

}  // namespace rx4pdo
