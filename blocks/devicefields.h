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
inline constexpr const char* kEstopWord = "ESTOP";              // KEYPAD_TARN: the e-stop contact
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
