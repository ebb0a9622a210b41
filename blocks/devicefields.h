// The fields of the device block types, for the catalogue (blocks/devicetypes.cpp) and for the
// folders that register their code, which reach them through the handles declared with each list.
// Hidden words carry names, so that code outside the pieces (the I/O gathers) binds them by
// "BLOCK.FIELD" through the generated table of hidden words.
#pragma once

#include "blocks/fielddefs.h"

// The hidden words the I/O gathers (drivers/iogather.h) fill or read, by their field names. A
// device type that a gather serves takes these names for those words.
inline constexpr const char* kDiRawWord = "RAW";                // BI_nn_VORN: the input's level
inline constexpr const char* kDiFallWord = "LO_LATCH";          // and the driver's two latch words
inline constexpr const char* kDiRiseWord = "HI_LATCH";
inline constexpr const char* kAoCountsWord = "COUNTS";          // AO_nn_VORN: converter counts to write
inline constexpr const char* kAiValueWord = "RAW_MA";           // AI_nn_VORN: the input as read, mA
inline constexpr const char* kEstopWord = "ESTOP_IN";           // KEYPAD_TARN: the e-stop contact
inline constexpr const char* kRelayReadbackWord = "RDBK_CAPT";  // RELAY_nn: the contact as read back
inline constexpr const char* kSyncCounterWord = "SYNC_CNT";     // network blocks: ms since the last SYNC

// BI_VORN: one discrete input of the controller, its level and its first falling and rising edge
// since the report was last re-armed, time-stamped by the driver.
namespace bivorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("BI_VORN", Bool),       out("BI_NOT", Bool),       out("LO_TSEVENT", Bool),   out("LO_TIME", Time),
    out("HI_TSEVENT", Bool),    out("HI_TIME", Time),      in("CHAN", Int),           optionalIn("TS_ENA", Bool),
    optionalIn("RESET", Bool),  hidden(kDiRawWord, Bool),  hidden(kDiFallWord, Int),  hidden(kDiRiseWord, Int),
    hidden("MASK", Int),
};
inline constexpr Field<Bool> kLevel = fieldOf(kFields, "BI_VORN");  // the input's state this frame
inline constexpr Field<Bool> kNot = fieldOf(kFields, "BI_NOT");
inline constexpr Field<Bool> kLoEvent = fieldOf(kFields, "LO_TSEVENT");  // a falling edge is reported
inline constexpr Field<Time> kLoTime = fieldOf(kFields, "LO_TIME");
inline constexpr Field<Bool> kHiEvent = fieldOf(kFields, "HI_TSEVENT");
inline constexpr Field<Time> kHiTime = fieldOf(kFields, "HI_TIME");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");      // input number 1 .. 20 (a literal)
inline constexpr Field<Bool> kEnable = fieldOf(kFields, "TS_ENA");    // the time-stamp function; unwired: on
inline constexpr Field<Bool> kReset = fieldOf(kFields, "RESET");      // re-arm in this frame; unwired: never
inline constexpr Field<Bool> kRaw = fieldOf(kFields, kDiRawWord);     // as the 10 ms gather read it
inline constexpr Field<Int> kLoLatch = fieldOf(kFields, kDiFallWord); // the driver's latch words as copied
inline constexpr Field<Int> kHiLatch = fieldOf(kFields, kDiRiseWord);
inline constexpr Field<Int> kMask = fieldOf(kFields, "MASK");  // bit 0 a falling, bit 1 a rising edge may be reported
}  // namespace bivorn

// TSS_VORN: one speed-probe input of the controller, its speed in rpm from the driver's tooth
// frequency, its latches and the state of its open-wire test.
namespace tssvorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("TSS_VORN", Real),      out("MONITOR", Real),        out("DERIV", Real),           out("MIN_SPEED", Bool),
    out("HI_LATCH", Bool),      out("LO_LATCH", Bool),       out("LATCH_OR", Bool),        out("MPU_OPENW_STATUS", Int),
    out("MPU_OPENW_FAULT", Bool), out("PHASE_DIFF", Real),   out("TOOTH_DET", Bool),       out("MPU_VRMS", Real),
    out("PRX_VMAX", Real),      out("PRX_VMIN", Real),       out("PRX_THRSH_FLT", Bool),   in("CHAN", Int),
    in("TEETH", Int),           in("GEAR", Real),            in("MAX_SPD", Real),          in("LOW_SP", Real),
    in("PROBE_TYPE", Int),      in("OVRD", Bool),            in("LATCH_RST", Bool),        in("OW_RST", Bool),
    in("LATCH_DLY", Real),      in("MPU_10K", Bool),         hidden("factor", Real),       hidden("max_hz", Real),
    hidden("start_teeth", Int), hidden("start_gear", Real),  hidden("start_max", Real),    hidden("hi_timer", Real),
    hidden("lo_timer", Real),   hidden("reset_memory", Int),
};
inline constexpr Field<Real> kSpeed = fieldOf(kFields, "TSS_VORN");    // the speed for control, rpm
inline constexpr Field<Real> kMonitor = fieldOf(kFields, "MONITOR");   // the measured speed, rpm
inline constexpr Field<Real> kDeriv = fieldOf(kFields, "DERIV");       // rpm/s
inline constexpr Field<Bool> kMinSpeed = fieldOf(kFields, "MIN_SPEED");  // below the driver's minimum speed
inline constexpr Field<Bool> kHiLatch = fieldOf(kFields, "HI_LATCH");
inline constexpr Field<Bool> kLoLatch = fieldOf(kFields, "LO_LATCH");
inline constexpr Field<Bool> kLatchOr = fieldOf(kFields, "LATCH_OR");
// 0 idle, 1 armed, 2 test current on, 3 measured
inline constexpr Field<Int> kOpenWireState = fieldOf(kFields, "MPU_OPENW_STATUS");
inline constexpr Field<Bool> kOpenWireFault = fieldOf(kFields, "MPU_OPENW_FAULT");
inline constexpr Field<Real> kPhase = fieldOf(kFields, "PHASE_DIFF");   // degrees between the probes' pulses
inline constexpr Field<Bool> kToothSeen = fieldOf(kFields, "TOOTH_DET");  // the tooth counter moved
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");       // driver channel 0 or 1 (a literal)
inline constexpr Field<Int> kTeeth = fieldOf(kFields, "TEETH");        // teeth of the speed wheel
inline constexpr Field<Real> kGear = fieldOf(kFields, "GEAR");         // wheel speed per rotor speed
inline constexpr Field<Real> kMaxSpeed = fieldOf(kFields, "MAX_SPD");  // rpm
inline constexpr Field<Real> kLowSpeed = fieldOf(kFields, "LOW_SP");   // rpm
inline constexpr Field<Int> kProbeType = fieldOf(kFields, "PROBE_TYPE");  // 1 magnetic pickup, 2 proximity probe
inline constexpr Field<Bool> kOverride = fieldOf(kFields, "OVRD");     // the low latch is held off
inline constexpr Field<Bool> kLatchReset = fieldOf(kFields, "LATCH_RST");
inline constexpr Field<Bool> kOpenWireReset = fieldOf(kFields, "OW_RST");  // its rising edge clears the fault
inline constexpr Field<Real> kLatchDelay = fieldOf(kFields, "LATCH_DLY");  // ms
inline constexpr Field<Bool> kPickupOption = fieldOf(kFields, "MPU_10K");
inline constexpr Field<Real> kFactor = fieldOf(kFields, "factor");     // tooth pulses per second at 1 rpm
inline constexpr Field<Real> kMaxHz = fieldOf(kFields, "max_hz");      // the maximum speed as tooth frequency
// The wheel as the start-up passes took it over.
inline constexpr Field<Int> kStartTeeth = fieldOf(kFields, "start_teeth");
inline constexpr Field<Real> kStartGear = fieldOf(kFields, "start_gear");
inline constexpr Field<Real> kStartMaxSpeed = fieldOf(kFields, "start_max");
inline constexpr Field<Real> kHiTimer = fieldOf(kFields, "hi_timer");  // ms
inline constexpr Field<Real> kLoTimer = fieldOf(kFields, "lo_timer");
inline constexpr Field<Int> kResetMemory = fieldOf(kFields, "reset_memory");  // OW_RST of the previous pass
}  // namespace tssvorn

// ACT_VORN: one actuator current output of the controller: the demand in percent given to the
// output, the driver's filtered readbacks and their faults. The block hands the demand as mA on
// the output's span to the board driver's record of its channel.
namespace actvorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("ACT_VORN", Real),   out("RDBK_SRC", Real),   out("RDBK_RET", Real),   out("RB_SRC_FLT", Bool),
    out("RB_RET_FLT", Bool), in("CHAN", Int),         in("DMD", Real),         in("MA_0", Real),
    in("MA_100", Real),      in("RANGE", Int),        in("GAIN", Real),        in("OFFSET", Real),
    in("DITHER", Real),      in("SD", Bool),          hidden("RANGE_HW", Int), hidden("MA_0_HW", Real),
    hidden("MA_100_HW", Real),
};
inline constexpr Field<Real> kDemandOut = fieldOf(kFields, "ACT_VORN");  // the demand given, %, -10 .. 110
inline constexpr Field<Real> kSourceMa = fieldOf(kFields, "RDBK_SRC");   // filtered readbacks, mA
inline constexpr Field<Real> kReturnMa = fieldOf(kFields, "RDBK_RET");
inline constexpr Field<Bool> kSourceFault = fieldOf(kFields, "RB_SRC_FLT");
inline constexpr Field<Bool> kReturnFault = fieldOf(kFields, "RB_RET_FLT");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");         // driver channel 6 or 7 (a literal)
inline constexpr Field<Real> kDemand = fieldOf(kFields, "DMD");          // the channel's demand, %
inline constexpr Field<Real> kMa0 = fieldOf(kFields, "MA_0");            // mA at 0 %
inline constexpr Field<Real> kMa100 = fieldOf(kFields, "MA_100");        // mA at 100 %
inline constexpr Field<Int> kRange = fieldOf(kFields, "RANGE");  // hardware range 0 (4-20 mA) or 1 (0-200 mA)
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffsetPct = fieldOf(kFields, "OFFSET");    // the offset in percent of the span
inline constexpr Field<Real> kDither = fieldOf(kFields, "DITHER");       // mA
inline constexpr Field<Bool> kShutdown = fieldOf(kFields, "SD");
// The range taken while the rate groups had not all run, and the span limited to the hardware.
inline constexpr Field<Int> kLatchedRange = fieldOf(kFields, "RANGE_HW");
inline constexpr Field<Real> kSpan0 = fieldOf(kFields, "MA_0_HW");
inline constexpr Field<Real> kSpan100 = fieldOf(kFields, "MA_100_HW");
}  // namespace actvorn

// AO_VORN: one 4-20 mA analog output of the controller: the channel's current after its trims,
// limited and calibrated into the converter counts that the 10 ms gather writes, and the
// output's source and return current readbacks with their faults.
namespace aovorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("DISPLAY", Real),       in("MAX_CUR", Real),        out("RDBK_SRC", Real),       out("RDBK_RET", Real),
    out("RB_SRC_FLT", Bool),    out("RB_RET_FLT", Bool),    in("CHAN", Int),             in("IN", Real),
    in("GAIN", Real),           in("OFFSET", Real),         in("MIN_CUR", Real),         in("SD", Bool),
    hidden("low_limit", Real),  hidden("high_limit", Real), hidden("limit_min", Real),   hidden("limit_max", Real),
    hidden("intercept", Real),  hidden("slope", Real),      hidden("range_low", Real),   hidden("range_high", Real),
    hidden(kAoCountsWord, Real),
};
inline constexpr Field<Real> kDisplay = fieldOf(kFields, "DISPLAY");  // the current before trims and limits, mA
inline constexpr Field<Real> kMaxCurrent = fieldOf(kFields, "MAX_CUR");  // the highest current driven, mA
inline constexpr Field<Real> kSourceMa = fieldOf(kFields, "RDBK_SRC");   // filtered readbacks, mA
inline constexpr Field<Real> kReturnMa = fieldOf(kFields, "RDBK_RET");
inline constexpr Field<Bool> kSourceFault = fieldOf(kFields, "RB_SRC_FLT");
inline constexpr Field<Bool> kReturnFault = fieldOf(kFields, "RB_RET_FLT");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");        // output number 1 .. 6 (a literal)
inline constexpr Field<Real> kIn = fieldOf(kFields, "IN");              // the channel's current, mA
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffset = fieldOf(kFields, "OFFSET");      // mA
inline constexpr Field<Real> kMinCurrent = fieldOf(kFields, "MIN_CUR");  // the lowest current while not shut down
inline constexpr Field<Bool> kShutdown = fieldOf(kFields, "SD");        // drive no current
// The limits and the pair they were computed for.
inline constexpr Field<Real> kLowLimit = fieldOf(kFields, "low_limit");
inline constexpr Field<Real> kHighLimit = fieldOf(kFields, "high_limit");
inline constexpr Field<Real> kLimitMin = fieldOf(kFields, "limit_min");
inline constexpr Field<Real> kLimitMax = fieldOf(kFields, "limit_max");
// The range map and the input range it was computed for.
inline constexpr Field<Real> kIntercept = fieldOf(kFields, "intercept");
inline constexpr Field<Real> kSlope = fieldOf(kFields, "slope");
inline constexpr Field<Real> kRangeLow = fieldOf(kFields, "range_low");
inline constexpr Field<Real> kRangeHigh = fieldOf(kFields, "range_high");
inline constexpr Field<Real> kCounts = fieldOf(kFields, kAoCountsWord);  // converter counts for the next gather
}  // namespace aovorn

// AI_VORN: one 4-20 mA input of the controller: loop power, factory calibration, the user's trim,
// gain and offset, and the range faults latched on the calibrated current.
namespace aivorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("AI_4_20", Real),     out("LO_LATCH", Bool),     out("HI_LATCH", Bool),    out("LATCH_OR", Bool),
    out("FAULT", Bool),       in("CHAN", Int),           in("TYPE_SEL", Int),      in("CH_DISAB", Bool),
    in("GAIN", Real),         in("OFFSET", Real),        in("LATCH_RST", Bool),    in("VAL_4", Real),
    in("VAL_20", Real),       in("LATCH_DLY", Real),     in("LO_SP_MA", Real),     in("HI_SP_MA", Real),
    hidden(kAiValueWord, Real), hidden("hi_timer", Real), hidden("lo_timer", Real), hidden("trim_slope", Real),
    hidden("trim_icpt", Real), hidden("trim_val4", Real), hidden("trim_val20", Real),
};
inline constexpr Field<Real> kCurrent = fieldOf(kFields, "AI_4_20");  // trimmed, with gain and offset, mA
inline constexpr Field<Bool> kLoLatch = fieldOf(kFields, "LO_LATCH");
inline constexpr Field<Bool> kHiLatch = fieldOf(kFields, "HI_LATCH");
inline constexpr Field<Bool> kLatchOr = fieldOf(kFields, "LATCH_OR");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");      // driver channel 0 .. 7 (a literal)
inline constexpr Field<Int> kTypeSel = fieldOf(kFields, "TYPE_SEL");  // 2 powers the loop
inline constexpr Field<Bool> kDisabled = fieldOf(kFields, "CH_DISAB");  // no low check
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffset = fieldOf(kFields, "OFFSET");    // mA
inline constexpr Field<Bool> kLatchReset = fieldOf(kFields, "LATCH_RST");
inline constexpr Field<Real> kVal4 = fieldOf(kFields, "VAL_4");       // what 4 mA reads after the trim
inline constexpr Field<Real> kVal20 = fieldOf(kFields, "VAL_20");
inline constexpr Field<Real> kLatchDelay = fieldOf(kFields, "LATCH_DLY");  // ms
inline constexpr Field<Real> kLoSetpoint = fieldOf(kFields, "LO_SP_MA");
inline constexpr Field<Real> kHiSetpoint = fieldOf(kFields, "HI_SP_MA");
inline constexpr Field<Real> kRaw = fieldOf(kFields, kAiValueWord);   // as the 20 ms gather read it, mA
inline constexpr Field<Real> kHiTimer = fieldOf(kFields, "hi_timer");  // ms
inline constexpr Field<Real> kLoTimer = fieldOf(kFields, "lo_timer");
inline constexpr Field<Real> kTrimSlope = fieldOf(kFields, "trim_slope");
inline constexpr Field<Real> kTrimIntercept = fieldOf(kFields, "trim_icpt");
// The VAL_4 and VAL_20 the trim was computed for.
inline constexpr Field<Real> kTrimVal4 = fieldOf(kFields, "trim_val4");
inline constexpr Field<Real> kTrimVal20 = fieldOf(kFields, "trim_val20");
}  // namespace aivorn

// BO_VORN: one relay output of the controller: the energize command the 10 ms gather writes at
// the next frame's start, and the readback contact compared with the command that stood in the
// output register when the contact was captured.
namespace bovorn {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("DISPLAY", Bool), out("READBACK", Bool), hidden("LAST_CMD", Bool), out("RDBK_FAULT", Bool),
    in("IN", Bool),       hidden(kRelayReadbackWord, Bool),
};
inline constexpr Field<Bool> kDisplay = fieldOf(kFields, "DISPLAY");    // the command for the gather to write
inline constexpr Field<Bool> kReadback = fieldOf(kFields, "READBACK");  // the contact as captured this frame
// DISPLAY as the previous pass left it, the command now in the register.
inline constexpr Field<Bool> kLastCmd = fieldOf(kFields, "LAST_CMD");
inline constexpr Field<Bool> kFault = fieldOf(kFields, "RDBK_FAULT");   // the contact differs from that command
inline constexpr Field<Bool> kIn = fieldOf(kFields, "IN");              // the channel's energize command
inline constexpr Field<Bool> kCapture = fieldOf(kFields, kRelayReadbackWord);  // as the 10 ms gather read it
}  // namespace bovorn

// ZN_AI: one 4-20 mA input of a remote analog node on network B: the node's channel word as a
// corrected current, its high and low latches, and the channel's hardware and communication fault.
namespace znai {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("ZN_AI", Real),       out("LO_LATCH", Bool),    out("HI_LATCH", Bool),    out("LATCH_OR", Bool),
    out("FAULT", Bool),       in("NODE", Int),          in("CHAN", Int),          in("VAL_MIN", Real),
    in("VAL_MAX", Real),      in("LATCH_DLY", Real),    in("LO_SP", Real),        in("HI_SP", Real),
    in("GAIN", Real),         in("OFFSET", Real),       in("ACTIVE", Bool),       in("NODE_FLT", Bool),
    in("RST", Bool),          in("CH_DISAB", Bool),     hidden("val_min", Real),  hidden("val_max", Real),
    hidden("slope", Real),    hidden("intercept", Real), hidden("hi_timer", Real), hidden("lo_timer", Real),
    hidden("passes", Int),
};
inline constexpr Field<Real> kCurrent = fieldOf(kFields, "ZN_AI");  // corrected, with gain and offset, mA
inline constexpr Field<Bool> kLoLatch = fieldOf(kFields, "LO_LATCH");
inline constexpr Field<Bool> kHiLatch = fieldOf(kFields, "HI_LATCH");
inline constexpr Field<Bool> kLatchOr = fieldOf(kFields, "LATCH_OR");
inline constexpr Field<Bool> kFault = fieldOf(kFields, "FAULT");
inline constexpr Field<Int> kNode = fieldOf(kFields, "NODE");  // analog node 1 or 2 (a literal)
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");  // input 1 .. 8 of the node (a literal)
inline constexpr Field<Real> kValMin = fieldOf(kFields, "VAL_MIN");  // what a raw 4 mA reads
inline constexpr Field<Real> kValMax = fieldOf(kFields, "VAL_MAX");  // what a raw 20 mA reads
inline constexpr Field<Real> kLatchDelay = fieldOf(kFields, "LATCH_DLY");  // ms
inline constexpr Field<Real> kLoSetpoint = fieldOf(kFields, "LO_SP");
inline constexpr Field<Real> kHiSetpoint = fieldOf(kFields, "HI_SP");
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffset = fieldOf(kFields, "OFFSET");  // mA
inline constexpr Field<Bool> kActive = fieldOf(kFields, "ACTIVE");  // the node is started and heard from
inline constexpr Field<Bool> kNodeFault = fieldOf(kFields, "NODE_FLT");
inline constexpr Field<Bool> kReset = fieldOf(kFields, "RST");  // clears a latch whose limit is no longer passed
inline constexpr Field<Bool> kDisabled = fieldOf(kFields, "CH_DISAB");  // no low check
// The VAL_MIN and VAL_MAX the correction was computed for, and the correction.
inline constexpr Field<Real> kLastMin = fieldOf(kFields, "val_min");
inline constexpr Field<Real> kLastMax = fieldOf(kFields, "val_max");
inline constexpr Field<Real> kSlope = fieldOf(kFields, "slope");
inline constexpr Field<Real> kIntercept = fieldOf(kFields, "intercept");
inline constexpr Field<Real> kHiTimer = fieldOf(kFields, "hi_timer");  // ms
inline constexpr Field<Real> kLoTimer = fieldOf(kFields, "lo_timer");
inline constexpr Field<Int> kPasses = fieldOf(kFields, "passes");  // since start, held at 1000
}  // namespace znai

// ZN_AO: one 4-20 mA output of a remote analog node on network B: the channel's current after the
// calibration trim and the node's window, zeroed on shutdown and output lock, as the fixed-point
// word the network B output task sends; the current the node reports back and its check.
inline constexpr const char* kZnOutputWord = "OUT_WORD";  // ZN_AO: the command, mA x 1024
namespace znao {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("DISPLAY", Real),      in("SD", Bool),            in("MIN_CUR", Real),       in("MAX_CUR", Real),
    out("RDBK_MA", Real),      out("FAULT", Bool),        in("NODE", Int),           in("CHAN", Int),
    in("IN", Real),            in("GAIN", Real),          in("OFFSET", Real),        in("ACTIVE", Bool),
    in("NODE_FLT", Bool),      hidden("low_clamp", Real), hidden("high_clamp", Real), hidden("last_min", Real),
    hidden("last_max", Real),  hidden("range_low", Real), hidden("range_high", Real), hidden("scale", Real),
    hidden("scale_offset", Real), hidden(kZnOutputWord, Int), hidden("cmd_1", Real), hidden("cmd_2", Real),
    hidden("tolerance", Real), hidden("low_count", Int),  hidden("high_count", Int), hidden("low_fault", Bool),
    hidden("low_copy", Bool),  hidden("high_fault", Bool), hidden("passes", Int),
};
inline constexpr Field<Real> kDisplay = fieldOf(kFields, "DISPLAY");  // the current sent, mA
inline constexpr Field<Bool> kShutdown = fieldOf(kFields, "SD");      // command 0 mA
inline constexpr Field<Real> kMinCurrent = fieldOf(kFields, "MIN_CUR");
inline constexpr Field<Real> kMaxCurrent = fieldOf(kFields, "MAX_CUR");
inline constexpr Field<Real> kReadback = fieldOf(kFields, "RDBK_MA");  // the current the node reports, mA
inline constexpr Field<Bool> kFault = fieldOf(kFields, "FAULT");
inline constexpr Field<Int> kNode = fieldOf(kFields, "NODE");     // analog node 1 or 2 (a literal)
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");  // output 1 or 2 of the node (a literal)
inline constexpr Field<Real> kIn = fieldOf(kFields, "IN");        // the channel's current, mA
inline constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
inline constexpr Field<Real> kOffset = fieldOf(kFields, "OFFSET");  // mA
inline constexpr Field<Bool> kActive = fieldOf(kFields, "ACTIVE");
inline constexpr Field<Bool> kNodeFault = fieldOf(kFields, "NODE_FLT");
// The node's current window and the MIN_CUR and MAX_CUR it was computed for.
inline constexpr Field<Real> kLowClamp = fieldOf(kFields, "low_clamp");
inline constexpr Field<Real> kHighClamp = fieldOf(kFields, "high_clamp");
inline constexpr Field<Real> kLastMin = fieldOf(kFields, "last_min");
inline constexpr Field<Real> kLastMax = fieldOf(kFields, "last_max");
// The conversion range, held at 4 .. 20 mA with scale 1 and offset 0.
inline constexpr Field<Real> kRangeLow = fieldOf(kFields, "range_low");
inline constexpr Field<Real> kRangeHigh = fieldOf(kFields, "range_high");
inline constexpr Field<Real> kScale = fieldOf(kFields, "scale");
inline constexpr Field<Real> kScaleOffset = fieldOf(kFields, "scale_offset");
inline constexpr Field<Int> kWord = fieldOf(kFields, kZnOutputWord);  // low 16 bits go on the bus
// The readback check, in quarter milliamps: the commands of the last two passes, the tolerance,
// the counters and the faults.
inline constexpr Field<Real> kCommand1 = fieldOf(kFields, "cmd_1");
inline constexpr Field<Real> kCommand2 = fieldOf(kFields, "cmd_2");
inline constexpr Field<Real> kTolerance = fieldOf(kFields, "tolerance");
inline constexpr Field<Int> kLowCount = fieldOf(kFields, "low_count");
inline constexpr Field<Int> kHighCount = fieldOf(kFields, "high_count");
inline constexpr Field<Bool> kLowFault = fieldOf(kFields, "low_fault");
inline constexpr Field<Bool> kLowCopy = fieldOf(kFields, "low_copy");
inline constexpr Field<Bool> kHighFault = fieldOf(kFields, "high_fault");
inline constexpr Field<Int> kPasses = fieldOf(kFields, "passes");  // since start, held at 1000
}  // namespace znao
