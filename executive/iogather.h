// The I/O gathers of the 10 and 20 ms groups: run by the master clock right after it releases the
// group, they copy the controller's own inputs into the channel blocks' words, write the outputs
// the group's previous pass computed, and send the CANopen SYNC of the networks this controller
// leads.
#pragma once
#include <cstdint>

#include "data/vartables.h"

inline constexpr int kGatherDiscreteInputs = 20;
inline constexpr int kGatherAnalogOutputs = 6;
inline constexpr int kGatherAnalogInputs = 8;
inline constexpr int kGatherRelays = 8;
inline constexpr int kGatherNetworks = 3;  // A (port 0), B (port 1), C (port 2)

// The words the gathers copy, resolved once from the application's tables; a word the application
// lacks points at private storage, so the gathers never test a pointer.
struct IoGatherWords {
  BoolWord* diLevel[kGatherDiscreteInputs];            // hidden boolean after BI_nn_VORN.HI_TSEVENT
  std::int32_t* diFallMask[kGatherDiscreteInputs];     // the block's first hidden integer
  std::int32_t* diRiseMask[kGatherDiscreteInputs];     // and its second
  float* aoCounts[kGatherAnalogOutputs];               // hidden real after AO_nn_VORN.RDBK_RET
  float* aiValue[kGatherAnalogInputs];                 // hidden real after AI_nn_VORN.HI_SP_MA
  std::int32_t* aiFault[kGatherAnalogInputs];          // AI_nn_VORN.FAULT
  float* estop;                                        // hidden real after KEYPAD_TARN.DELAY_TIME
  BoolWord* relayReadback[kGatherRelays];              // the relay blocks' readback captures
  BoolWord* relayCommand[kGatherRelays];               // RELAY_0n.DISPLAY
  BoolWord* fpgaAdcFault;                              // CHASS_STATUS.FPGA_ADC_FLT
  std::int32_t* syncCounter[kGatherNetworks];          // hidden integer after <network>.RCV_MASK
  std::int32_t* nmtMaster[kGatherNetworks];            // <network>.NMT_MSTR (2: this controller leads)
  std::int32_t* syncRateC;                             // NETWORK3.SYNC_RATE, ms
};
extern IoGatherWords _iogather_words;

// Binds every word by name (block and field, on whichever sheet holds the block); called once at
// task creation, never in a pass.
void BindIoGatherWords();

// Results carry no meaning; the master clock ignores them.
std::int32_t _R10_iogather();
std::int32_t _R20_iogather();
