#include "drivers/iogather.h"

#include <cstdio>

#include "data/namedwords.h"
#include "drivers/driverlink.h"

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

// "BI_07_VORN.RAW" and the like.
void numbered(char (&out)[64], const char* pattern, int n, const char* field) {
  char block[32];
  std::snprintf(block, sizeof block, pattern, n);
  std::snprintf(out, sizeof out, "%s.%s", block, field);
}

}  // namespace

IoGatherWords _iogather_words = unboundWords();

std::int32_t BindIoGatherWords() {
  own = {};
  IoGatherWords& w = _iogather_words;
  w = unboundWords();
  char name[64];
  for (int k = 0; k < kGatherDiscreteInputs; ++k) {
    numbered(name, "BI_%02d_VORN", k + 1, kDiRawWord);
    BindHiddenWord(w.diLevel[k], name, kTypeBool);
    numbered(name, "BI_%02d_VORN", k + 1, kDiFallWord);
    BindHiddenWord(w.diFallMask[k], name, kTypeInt);
    numbered(name, "BI_%02d_VORN", k + 1, kDiRiseWord);
    BindHiddenWord(w.diRiseMask[k], name, kTypeInt);
  }
  for (int n = 0; n < kGatherAnalogOutputs; ++n) {
    numbered(name, "AO_%02d_VORN", n + 1, kAoCountsWord);
    BindHiddenWord(w.aoCounts[n], name, kTypeReal);
  }
  for (int n = 0; n < kGatherAnalogInputs; ++n) {
    numbered(name, "AI_%02d_VORN", n + 1, kAiValueWord);
    BindHiddenWord(w.aiValue[n], name, kTypeReal);
    numbered(name, "AI_%02d_VORN", n + 1, "FAULT");
    BindNamedWord(w.aiFault[n], name, kTypeBool);
  }
  std::snprintf(name, sizeof name, "KEYPAD_TARN.%s", kEstopWord);
  BindHiddenWord(w.estop, name, kTypeReal);
  for (int n = 0; n < kGatherRelays; ++n) {
    numbered(name, "RELAY_%02d", n + 1, kRelayReadbackWord);
    BindHiddenWord(w.relayReadback[n], name, kTypeBool);
    numbered(name, "RELAY_%02d", n + 1, "DISPLAY");
    BindNamedWord(w.relayCommand[n], name, kTypeBool);
  }
  BindNamedWord(w.fpgaAdcFault, "CHASS_STATUS.FPGA_ADC_FLT", kTypeBool);
  return 0;
}

std::int32_t _R10_iogather() {
  IoGatherWords& w = _iogather_words;
  // Input 0 last, as the channel blocks expect.
  for (int i = 1; i <= kGatherDiscreteInputs; ++i) {
    int k = i % kGatherDiscreteInputs;
    *w.diLevel[k] = ReadBooleanInput(k);
    *w.diFallMask[k] = static_cast<std::int32_t>(LoEventLatch);
    *w.diRiseMask[k] = static_cast<std::int32_t>(HiEventLatch);
  }
  for (int ch = 6; ch <= 7; ++ch) {
    GatherVornSrcRetReadback(ch);
    WriteVornActOut(ch, stVornActData[ch].S_actout);
  }
  // Each readback is taken before its output's new value is written.
  for (int n = 1; n <= kGatherAnalogOutputs; ++n) {
    GatherVornSrcRetReadback(n - 1);
    WriteAnalogOut(n, *w.aoCounts[n - 1]);
  }
  *w.estop = ReadVornEstop() ? 1.0f : 0.0f;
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
