// The fields of the device block types (blocks/devicetypes.cpp), by position, for the folders
// that register their code. Hidden words carry names, so that code outside the pieces (the I/O
// gathers) binds them by "BLOCK.FIELD" through the generated table of hidden words.
#pragma once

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
enum : int {
  kLevel,     // BI_VORN: the input's state this frame
  kNot,       // BI_NOT
  kLoEvent,   // LO_TSEVENT: a falling edge is reported
  kLoTime,    // LO_TIME
  kHiEvent,   // HI_TSEVENT
  kHiTime,    // HI_TIME
  kChannel,   // CHAN: input number 1 .. 20 (a literal)
  kEnable,    // TS_ENA: the channel's time-stamp function; unwired: always on
  kReset,     // RESET: re-arm in this frame; unwired: never
  kRaw,       // RAW: the input as the 10 ms gather read it
  kLoLatch,   // LO_LATCH: the driver's falling-edge latch word as the gather copied it
  kHiLatch,   // HI_LATCH: the rising-edge latch word
  kMask,      // MASK: bit 0 a falling, bit 1 a rising edge may still be reported
};
}  // namespace bivorn

// TSS_VORN: one speed-probe input of the controller, its speed in rpm from the driver's tooth
// frequency, its latches and the state of its open-wire test.
namespace tssvorn {
enum : int {
  kSpeed,          // TSS_VORN: the speed for control, rpm
  kMonitor,        // MONITOR: the measured speed, rpm
  kDeriv,          // DERIV: the speed derivative, rpm/s
  kMinSpeed,       // MIN_SPEED: the driver sees less than its minimum speed
  kHiLatch,        // HI_LATCH
  kLoLatch,        // LO_LATCH
  kLatchOr,        // LATCH_OR
  kOpenWireState,  // MPU_OPENW_STATUS: 0 idle, 1 armed, 2 test current on, 3 measured
  kOpenWireFault,  // MPU_OPENW_FAULT
  kPhase,          // PHASE_DIFF: degrees between the two probes' pulses
  kToothSeen,      // TOOTH_DET: the tooth counter moved since the last pass
  kPickupVolts,    // MPU_VRMS, PRX_VMAX, PRX_VMIN, PRX_THRSH_FLT: the supervision task's
  kProxHigh,
  kProxLow,
  kThresholdFault,
  kChannel,        // CHAN: driver channel 0 or 1 (a literal)
  kTeeth,          // TEETH: teeth of the speed wheel
  kGear,           // GEAR: wheel speed per rotor speed
  kMaxSpeed,       // MAX_SPD: rpm
  kLowSpeed,       // LOW_SP: rpm
  kProbeType,      // PROBE_TYPE: 1 magnetic pickup, 2 proximity probe
  kOverride,       // OVRD: the low latch is held off
  kLatchReset,     // LATCH_RST
  kOpenWireReset,  // OW_RST: its rising edge clears the open-wire fault
  kLatchDelay,     // LATCH_DLY: ms
  kPickupOption,   // MPU_10K
  kFactor,         // tooth pulses per second at 1 rpm
  kMaxHz,          // the maximum speed as tooth frequency
  kStartTeeth,     // the wheel as the start-up passes took it over
  kStartGear,
  kStartMaxSpeed,
  kHiTimer,        // ms
  kLoTimer,
  kResetMemory,    // OW_RST of the previous pass
};
}  // namespace tssvorn

// ACT_VORN: one actuator current output of the controller: the demand in percent given to the
// output, the driver's filtered readbacks and their faults. The block hands the demand as mA on
// the output's span to the board driver's record of its channel.
namespace actvorn {
enum : int {
  kDemandOut,   // ACT_VORN: the demand given to the output, %, -10 .. 110
  kSourceMa,    // RDBK_SRC: filtered source readback, mA
  kReturnMa,    // RDBK_RET: filtered return readback, mA
  kSourceFault, // RB_SRC_FLT
  kReturnFault, // RB_RET_FLT
  kChannel,     // CHAN: driver channel 6 or 7 (a literal)
  kDemand,      // DMD: the channel's demand, %
  kMa0,         // MA_0: mA at 0 %
  kMa100,       // MA_100: mA at 100 %
  kRange,       // RANGE: hardware range 0 (4-20 mA) or 1 (0-200 mA) as configured
  kGain,        // GAIN
  kOffsetPct,   // OFFSET: the offset in percent of the span
  kDither,      // DITHER: mA
  kShutdown,    // SD
  kLatchedRange,  // the range taken while the rate groups had not all run
  kSpan0,         // the mA at 0 % and at 100 % as limited to the hardware
  kSpan100,
};
}  // namespace actvorn

// AO_VORN: one 4-20 mA analog output of the controller: the channel's current after its trims,
// limited and calibrated into the converter counts that the 10 ms gather writes, and the
// output's source and return current readbacks with their faults.
namespace aovorn {
enum : int {
  kDisplay,        // DISPLAY: the channel's current before trims and limits, mA
  kMaxCurrent,     // MAX_CUR: the highest current driven, mA
  kSourceMa,       // RDBK_SRC: filtered source-side readback, mA
  kReturnMa,       // RDBK_RET: filtered return-side readback, mA
  kSourceFault,    // RB_SRC_FLT
  kReturnFault,    // RB_RET_FLT
  kChannel,        // CHAN: output number 1 .. 6 (a literal)
  kIn,             // IN: the channel's current, mA
  kGain,           // GAIN
  kOffset,         // OFFSET: mA
  kMinCurrent,     // MIN_CUR: the lowest current driven while not shut down, mA
  kShutdown,       // SD: drive no current
  kLowLimit,       // the limits and the pair they were computed for
  kHighLimit,
  kLimitMin,
  kLimitMax,
  kIntercept,      // the range map and the input range it was computed for
  kSlope,
  kRangeLow,
  kRangeHigh,
  kCounts,         // COUNTS: converter counts for the next gather
};
}  // namespace aovorn

// AI_VORN: one 4-20 mA input of the controller: loop power, factory calibration, the user's trim,
// gain and offset, and the range faults latched on the calibrated current.
namespace aivorn {
enum : int {
  kCurrent,    // AI_4_20: the trimmed current with gain and offset, mA
  kLoLatch,    // LO_LATCH
  kHiLatch,    // HI_LATCH
  kLatchOr,    // LATCH_OR
  kFault,      // FAULT: the driver's read fault, written by the 20 ms gather
  kChannel,    // CHAN: driver channel 0 .. 7 (a literal)
  kTypeSel,    // TYPE_SEL: 2 powers the loop
  kDisabled,   // CH_DISAB: no low check
  kGain,       // GAIN
  kOffset,     // OFFSET: mA
  kLatchReset, // LATCH_RST
  kVal4,       // VAL_4: what 4 mA reads after the trim
  kVal20,      // VAL_20
  kLatchDelay, // LATCH_DLY: ms
  kLoSetpoint, // LO_SP_MA
  kHiSetpoint, // HI_SP_MA
  kRaw,        // RAW_MA: the input as the 20 ms gather read it
  kHiTimer,    // ms
  kLoTimer,
  kTrimSlope,
  kTrimIntercept,
  kTrimVal4,   // the VAL_4 and VAL_20 the trim was computed for
  kTrimVal20,
};
}  // namespace aivorn

// BO_VORN: one relay output of the controller: the energize command the 10 ms gather writes at
// the next frame's start, and the readback contact compared with the command that stood in the
// output register when the contact was captured.
namespace bovorn {
enum : int {
  kDisplay,   // DISPLAY: the command for the gather to write
  kReadback,  // READBACK: the contact as captured at this frame's start
  kLastCmd,   // LAST_CMD: DISPLAY as the previous pass left it, the command now in the register
  kFault,     // RDBK_FAULT: the contact differs from that command
  kIn,        // IN: the channel's energize command
  kCapture,   // RDBK_CAPT: the contact as the 10 ms gather read it
};
}  // namespace bovorn
