/*
 * Moves values between the board's I/O calls and the words of the application's channel blocks,
 * through one table of pointers. The table first aims at private storage; BindIoGatherWords resets
 * it and then binds the application's names over it, which must happen before a gather's values
 * can reach the blocks. The 10 ms gather handles discrete inputs, output readbacks, outputs,
 * e-stop and relays; the 20 ms gather handles analog inputs and the ADC fault.
 */
#include "drivers/iogather.h"

#include "data/wordbindings.h"
#include "drivers/driverlink.h"
#include "executive/startbindings.h"

namespace {

// Storage behind every word the application does not have.
struct PrivateWords {
  BoolWord diLevel[kGatherDiscreteInputs];
  std::int32_t diFallMask[kGatherDiscreteInputs];
  std::int32_t diRiseMask[kGatherDiscreteInputs];
  float aoCounts[kGatherAnalogOutputs];
  float aiValue[kGatherAnalogInputs];
  std::int32_t aiFault[kGatherAnalogInputs];
  float estop;
  BoolWord relayReadback[kGatherRelays];
  BoolWord relayCommand[kGatherRelays];
  BoolWord fpgaAdcFault;
};
// Starts at zero, and the gathers only read the aoCounts and relayCommand words, so an output
// whose block is not placed is written as 0.
PrivateWords own = {};

IoGatherWords unboundWords() {
  IoGatherWords w = {};
  for (int k = 0; k < kGatherDiscreteInputs; ++k) {
    w.diLevel[k] = &own.diLevel[k];
    w.diFallMask[k] = &own.diFallMask[k];
    w.diRiseMask[k] = &own.diRiseMask[k];
  }
  for (int n = 0; n < kGatherAnalogOutputs; ++n) w.aoCounts[n] = &own.aoCounts[n];
  for (int n = 0; n < kGatherAnalogInputs; ++n) {
    w.aiValue[n] = &own.aiValue[n];
    w.aiFault[n] = &own.aiFault[n];
  }
  w.estop = &own.estop;
  for (int n = 0; n < kGatherRelays; ++n) {
    w.relayReadback[n] = &own.relayReadback[n];
    w.relayCommand[n] = &own.relayCommand[n];
  }
  w.fpgaAdcFault = &own.fpgaAdcFault;
  return w;
}

}  // namespace

IoGatherWords _iogather_words = unboundWords();

namespace {

constexpr WordLookup kHidden = WordLookup::Hidden;
constexpr WordLookup kNamed = WordLookup::BlockField;
constexpr WordNeed kRequired = WordNeed::Required;

// Channel blocks a configuration does not place leave their channels on the gathers' own words.
const WordBinding kIoGatherBindings[] = {
    {"BI_%02d_VORN.RAW", kTypeBool, kHidden, SlotsOf(_iogather_words.diLevel), kRequired},
    {"BI_%02d_VORN.LO_LATCH", kTypeInt, kHidden, SlotsOf(_iogather_words.diFallMask), kRequired},
    {"BI_%02d_VORN.HI_LATCH", kTypeInt, kHidden, SlotsOf(_iogather_words.diRiseMask), kRequired},
    {"AO_%02d_VORN.COUNTS", kTypeReal, kHidden, SlotsOf(_iogather_words.aoCounts), kRequired},
    {"AI_%02d_VORN.RAW_MA", kTypeReal, kHidden, SlotsOf(_iogather_words.aiValue), kRequired},
    {"AI_%02d_VORN.FAULT", kTypeBool, kNamed, SlotsOf(_iogather_words.aiFault), kRequired},
    {"KEYPAD_TARN.ESTOP_IN", kTypeReal, kHidden, SlotOf(_iogather_words.estop), kRequired},
    {"RELAY_%02d.RDBK_CAPT", kTypeBool, kHidden, SlotsOf(_iogather_words.relayReadback), kRequired},
    {"RELAY_%02d.DISPLAY", kTypeBool, kNamed, SlotsOf(_iogather_words.relayCommand), kRequired},
    {"CHASS_STATUS.FPGA_ADC_FLT", kTypeBool, kNamed, SlotOf(_iogather_words.fpgaAdcFault), kRequired},
};

}  // namespace

const WordTable kIoGatherWords = {"drivers", kIoGatherBindings};

std::int32_t BindIoGatherWords() {
  // Both resets precede the binding, so a name this application lacks falls back to a zeroed
  // private word instead of keeping a pointer or value from an earlier start.
  own = {};
  _iogather_words = unboundWords();
  return BindWordsForStart(kIoGatherWords);
}

std::int32_t _R10_iogather() {
  IoGatherWords& w = _iogather_words;
  // Input 0 last, as the channel blocks expect.
  for (int i = 1; i <= kGatherDiscreteInputs; ++i) {
    // With 20 inputs k runs 1 to 19, then 20 % 20 = 0. The two latch globals are copied before the
    // next input is read.
    int k = i % kGatherDiscreteInputs;
    *w.diLevel[k] = ReadBooleanInput(k);
    *w.diFallMask[k] = static_cast<std::int32_t>(LoEventLatch);
    *w.diRiseMask[k] = static_cast<std::int32_t>(HiEventLatch);
  }
  // Channels 6 and 7 take their output from the actuator data, not from a bound word.
  for (int ch = 6; ch <= 7; ++ch) {
    GatherVornSrcRetReadback(ch);
    WriteVornActOut(ch, stVornActData[ch].S_actout);
  }
  // Each readback is taken before its output's new value is written.
  for (int n = 1; n <= kGatherAnalogOutputs; ++n) {
    // Readback channels count from 0 and outputs from 1: n = 1 reads channel 0, then writes output
    // 1 from aoCounts[0].
    GatherVornSrcRetReadback(n - 1);
    WriteAnalogOut(n, *w.aoCounts[n - 1]);
  }
  *w.estop = ReadVornEstop() ? 1.0f : 0.0f;
  // Relay n's contact is input 24 + n, so relay 3 reads input 27. Reading before writing matters:
  // relayblock compares this capture with the command of the earlier pass.
  for (int n = 0; n < kGatherRelays; ++n) {
    *w.relayReadback[n] = ReadBooleanInput(24 + n);
    WriteBooleanOutput(n, *w.relayCommand[n]);
  }
  return 0;
}

std::int32_t _R20_iogather() {
  IoGatherWords& w = _iogather_words;
  for (int n = 0; n < kGatherAnalogInputs; ++n) *w.aiValue[n] = ReadVornAnalogIn(n, w.aiFault[n]);
  *w.fpgaAdcFault = GetFpgaAdcFault();
  return 0;
}
