// The I/O gathers of the 10 and 20 ms groups: run by the master clock right after it releases the
// group (installed at LayerStage::Gather10/Gather20), they copy the controller's own inputs into
// the channel blocks' words and write the outputs the group's previous pass computed.
#pragma once
#include <cstdint>

#include "blocks/devicefields.h"
#include "data/vartables.h"
#include "data/wordbindings.h"

inline constexpr int kGatherDiscreteInputs = 20;
inline constexpr int kGatherAnalogOutputs = 6;
inline constexpr int kGatherAnalogInputs = 8;
inline constexpr int kGatherRelays = 8;

// The words the gathers copy, resolved once from the application's tables (named fields from the
// variable table, hidden words from the table of hidden words); a word the application lacks
// points at private storage, so the gathers never test a pointer.
struct IoGatherWords {
  BoolWord* diLevel[kGatherDiscreteInputs];         // BI_nn_VORN.RAW
  std::int32_t* diFallMask[kGatherDiscreteInputs];  // BI_nn_VORN.LO_LATCH
  std::int32_t* diRiseMask[kGatherDiscreteInputs];  // BI_nn_VORN.HI_LATCH
  float* aoCounts[kGatherAnalogOutputs];            // AO_nn_VORN.COUNTS
  float* aiValue[kGatherAnalogInputs];              // AI_nn_VORN.RAW_MA
  std::int32_t* aiFault[kGatherAnalogInputs];       // AI_nn_VORN.FAULT
  float* estop;                                     // KEYPAD_TARN.ESTOP
  BoolWord* relayReadback[kGatherRelays];           // RELAY_nn.RDBK_CAPT
  BoolWord* relayCommand[kGatherRelays];            // RELAY_0n.DISPLAY
  BoolWord* fpgaAdcFault;                           // CHASS_STATUS.FPGA_ADC_FLT
};
extern IoGatherWords _iogather_words;

// Binds every word by name (block and field, on whichever sheet holds the block); called once at
// task creation, never in a pass. 0, or -1 when a required word is missing.
[[nodiscard]] std::int32_t BindIoGatherWords();
// The names it binds.
extern const WordTable kIoGatherWords;

// Results carry no meaning; the master clock ignores them.
std::int32_t _R10_iogather();
std::int32_t _R20_iogather();
