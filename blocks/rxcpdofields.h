// The PDO blocks of network C, for the catalogue (blocks/devicetypes.cpp) and for the code that
// canopen/ registers for them (canopen/rxcpdo.h): a received PDO's flag, interval and time-out
// (RXC_PDO), and one field decoded from it (RXC_PDO_OBJ), which falls back to its default when its
// PDO times out. The breaker-control unit's message is the one network C receives.
#pragma once
#include "blocks/fielddefs.h"

namespace rxcpdo {
using namespace fields;

inline constexpr FieldDef kRxFields[] = {
    out("NEW_DATA", Bool), out("OLD_DATA", Int), out("DATA_RATE", Real), out("MSG_TO", Bool),
    out("CAN_ID_OUT", Int), in("TIMEOUT", Int),  in("ENTRY", Int),        in("ENABLE", Bool),
};
inline constexpr Field<Bool> kNewData = fieldOf(kRxFields, "NEW_DATA");
inline constexpr Field<Int> kOldData = fieldOf(kRxFields, "OLD_DATA");  // ms since the last message
inline constexpr Field<Real> kDataRate = fieldOf(kRxFields, "DATA_RATE");  // filtered interval, ms
inline constexpr Field<Bool> kMsgTo = fieldOf(kRxFields, "MSG_TO");
inline constexpr Field<Int> kCanIdOut = fieldOf(kRxFields, "CAN_ID_OUT");  // written by the set-up
inline constexpr Field<Int> kTimeout = fieldOf(kRxFields, "TIMEOUT");      // ms
inline constexpr Field<Int> kEntry = fieldOf(kRxFields, "ENTRY");          // of network C's buffer
inline constexpr Field<Bool> kEnable = fieldOf(kRxFields, "ENABLE");

// RAW is the field as received (the default after a time-out); TO_SEEN the time-out as the last
// pass saw it, so that the default is taken once, when the time-out rises.
inline constexpr FieldDef kObjFields[] = {
    out("IOUT", Int),   out("NOT_SUP", Bool), out("ERROR", Bool),  in("DEF_IOUT", Int), in("ENTRY", Int),
    in("BYTE", Int),    in("WIDTH", Int),     in("NEW", Bool),     in("MSG_TO", Bool),  in("ENABLE", Bool),
    hidden("TEMP_I", Int), hidden("TO_SEEN", Bool),
};
inline constexpr Field<Int> kIout = fieldOf(kObjFields, "IOUT");
inline constexpr Field<Bool> kNotSup = fieldOf(kObjFields, "NOT_SUP");
inline constexpr Field<Bool> kError = fieldOf(kObjFields, "ERROR");
inline constexpr Field<Int> kDefault = fieldOf(kObjFields, "DEF_IOUT");
inline constexpr Field<Int> kObjEntry = fieldOf(kObjFields, "ENTRY");
inline constexpr Field<Int> kByte = fieldOf(kObjFields, "BYTE");    // first data byte
inline constexpr Field<Int> kWidth = fieldOf(kObjFields, "WIDTH");  // 8, 16 or 32 bits, little-endian
inline constexpr Field<Bool> kNew = fieldOf(kObjFields, "NEW");
inline constexpr Field<Bool> kObjMsgTo = fieldOf(kObjFields, "MSG_TO");
inline constexpr Field<Bool> kObjEnable = fieldOf(kObjFields, "ENABLE");
inline constexpr Field<Int> kRaw = fieldOf(kObjFields, "TEMP_I");
inline constexpr Field<Bool> kTimeoutSeen = fieldOf(kObjFields, "TO_SEEN");

}  // namespace rxcpdo
