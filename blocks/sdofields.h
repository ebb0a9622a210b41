// The actuator units' client-SDO channel on network A (RX4_SDO, code in canopen/rx4sdo.h) and the
// blocks that take the value of its accepted upload answers (SDO_IVALUE for an integer object,
// SDO_AVALUE for a real one, blocks/sdoreply.h).
#pragma once
#include "blocks/fielddefs.h"

namespace rx4sdo {
using namespace fields;

// One request at a time: an upload to 0x600 + NODE, or (two-trigger form, WR_TRIG wired) a download
// of the write-list object WR_INDEX to CAN_ID_OUT; an answer is taken when it names INDEX.
inline constexpr FieldDef kChannelFields[] = {
    out("CAN_ID_OUT", Int),  out("SENT", Bool),    out("NEW_MSG", Bool),       out("STATUS", Int),
    hidden("FLAG", Bool),    hidden("COUNT", Int), hidden("W1", Int),          hidden("W2", Int),
    in("CHANNEL", Int),      in("NODE", Int),      in("INDEX", Int),           in("RD_TRIG", Bool),
    optionalIn("WR_TRIG", Bool), optionalIn("WR_INDEX", Int), optionalIn("WR_INT", Int),
    optionalIn("WR_REAL", Real),
};
inline constexpr Field<Int> kCanIdOut = fieldOf(kChannelFields, "CAN_ID_OUT");
inline constexpr Field<Bool> kSent = fieldOf(kChannelFields, "SENT");
inline constexpr Field<Bool> kNewMsg = fieldOf(kChannelFields, "NEW_MSG");
inline constexpr Field<Int> kStatus = fieldOf(kChannelFields, "STATUS");
inline constexpr Field<Bool> kFlag = fieldOf(kChannelFields, "FLAG");
inline constexpr Field<Int> kCount = fieldOf(kChannelFields, "COUNT");
inline constexpr Field<Int> kW1 = fieldOf(kChannelFields, "W1");
inline constexpr Field<Int> kW2 = fieldOf(kChannelFields, "W2");
inline constexpr Field<Int> kChannel = fieldOf(kChannelFields, "CHANNEL");
inline constexpr Field<Int> kNode = fieldOf(kChannelFields, "NODE");
inline constexpr Field<Int> kIndex = fieldOf(kChannelFields, "INDEX");
inline constexpr Field<Bool> kRdTrig = fieldOf(kChannelFields, "RD_TRIG");
inline constexpr Field<Bool> kWrTrig = fieldOf(kChannelFields, "WR_TRIG");
inline constexpr Field<Int> kWrIndex = fieldOf(kChannelFields, "WR_INDEX");
inline constexpr Field<Int> kWrInt = fieldOf(kChannelFields, "WR_INT");
inline constexpr Field<Real> kWrReal = fieldOf(kChannelFields, "WR_REAL");

}  // namespace rx4sdo
