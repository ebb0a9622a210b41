// ZN_RTD: one temperature channel of the remote RTD node (network B, node 3), for the catalogue
// (blocks/devicetypes.cpp) and for the code canopen/ registers for it (canopen/znrtd.h).
#pragma once
#include "blocks/fielddefs.h"

// The sensor-type and units words of a channel, which network B's set-up writes into the node's
// configuration table; bound by "RTD_n.DEV" and "RTD_n.UNITS".
inline constexpr const char* kRtdSensorWord = "DEV";
inline constexpr const char* kRtdUnitsWord = "UNITS";

namespace znrtd {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("ZN_RTD", Real),        out("LO_LATCH", Bool),      out("HI_LATCH", Bool),    out("LATCH_OR", Bool),
    out("FAULT", Bool),         in("CHAN", Int),            in("LATCH_DLY", Real),    optionalIn("OVRD", Bool),
    in("GAIN", Real),           in("OFFSET", Real),         in("RANGE_LO", Real),     in("RANGE_HI", Real),
    in("FILTER", Real),         in("RESET", Bool),          in("ACTIVE", Bool),       in("NODE_FLT", Bool),
    hidden(kRtdSensorWord, Int), hidden(kRtdUnitsWord, Int), hidden("PREV_OUT", Real), hidden("PREV_IN", Real),
    hidden("HI_TIME", Real),    hidden("LO_TIME", Real),    hidden("PASSES", Int),      own("fail_read", Bool),
};
inline constexpr Field<Real> kTemperature = fieldOf(kFields, "ZN_RTD");  // filtered, deg C
inline constexpr Field<Bool> kLoLatch = fieldOf(kFields, "LO_LATCH");
inline constexpr Field<Bool> kHiLatch = fieldOf(kFields, "HI_LATCH");
inline constexpr Field<Bool> kLatchOr = fieldOf(kFields, "LATCH_OR");
inline constexpr Field<Bool> kFault = fieldOf(kFields, "FAULT");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");        // 1 .. 8 (a literal)
inline constexpr Field<Real> kLatchDelay = fieldOf(kFields, "LATCH_DLY");  // ms
inline constexpr Field<Bool> kOverride = fieldOf(kFields, "OVRD");      // the low latch is held off
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffset = fieldOf(kFields, "OFFSET");      // deg C
inline constexpr Field<Real> kRangeLo = fieldOf(kFields, "RANGE_LO");   // deg C
inline constexpr Field<Real> kRangeHi = fieldOf(kFields, "RANGE_HI");
inline constexpr Field<Real> kFilter = fieldOf(kFields, "FILTER");      // time constant, s
inline constexpr Field<Bool> kReset = fieldOf(kFields, "RESET");
inline constexpr Field<Bool> kActive = fieldOf(kFields, "ACTIVE");      // the node block's
inline constexpr Field<Bool> kNodeFault = fieldOf(kFields, "NODE_FLT");
inline constexpr Field<Int> kSensor = fieldOf(kFields, kRtdSensorWord);
inline constexpr Field<Real> kPrevOut = fieldOf(kFields, "PREV_OUT");
inline constexpr Field<Real> kPrevIn = fieldOf(kFields, "PREV_IN");
inline constexpr Field<Real> kHiTime = fieldOf(kFields, "HI_TIME");     // ms beyond the limit
inline constexpr Field<Real> kLoTime = fieldOf(kFields, "LO_TIME");
inline constexpr Field<Int> kPasses = fieldOf(kFields, "PASSES");       // since start, up to 1000
inline constexpr Field<Bool> kFailRead = fieldOf(kFields, "fail_read");  // the last pass read the fail temperature
}  // namespace znrtd
