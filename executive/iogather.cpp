/*
 * Moves values between the I/O drivers and words inside the application's blocks, through a table
 * of pointers. BindIoGatherWords fills the table by looking up names in _dbug_var; a word that is
 * not found keeps its pointer to private storage. The 10 ms and 20 ms gathers then only follow the
 * pointers, without any search or null test. Hidden words have no name of their own and are found
 * by their position next to a named field, so the binding depends on the order of elements in the
 * application's arrays.
 */
#include "executive/iogather.h"

#include <cstdio>
#include <cstring>

#include "executive/driverlink.h"
#include "executive/tmp_clock_needs.h"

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
  std::int32_t syncCounter[kGatherNetworks];
  std::int32_t nmtMaster[kGatherNetworks];
  std::int32_t syncRateC;
};
PrivateWords own = {};

// Points every slot at its own private word. A pointer added to IoGatherWords needs a line here
// too, or it stays null and the gathers would dereference it.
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
  for (int net = 0; net < kGatherNetworks; ++net) {
    w.syncCounter[net] = &own.syncCounter[net];
    w.nmtMaster[net] = &own.nmtMaster[net];
  }
  w.syncRateC = &own.syncRateC;
  return w;
}

// Indexed by network like kNmtBuffers, so both lists must keep the same order.
constexpr const char* kNetworkBlocks[kGatherNetworks] = {"DRVRS_NTW", "CAN2_NTW1", "NETWORK3"};
CanOpenFrame* const kNmtBuffers[kGatherNetworks] = {&NmtCanMessageBufferA, &NmtCanMessageBufferB,
                                                       &NmtCanMessageBufferC};

// The variable record whose name (block and field) is `blockField`, or null.
const DbugVarEntry* findRecord(const char* blockField) {
  // The search begins at record 1 and skips records of type 0; the first match wins.
  for (std::int32_t i = 1; i < numDbugVar; ++i) {
    const DbugVarEntry& e = _dbug_var[i];
    if (e.type != 0 && e.name && std::strcmp(e.name, blockField) == 0) return &e;
  }
  return nullptr;
}

// The value element of a named record of the wanted type; for tunables the record holds the range
// record, whose first word points at the value.
void* elementOf(const DbugVarEntry& e) {
  // Only real, integer and time records can be ranged. A boolean's address is used directly,
  // whatever its kind.
  bool ranged = e.kind != kKindPlain && (e.type == kTypeReal || e.type == kTypeInt || e.type == kTypeTime);
  if (!ranged) return e.address;
  if (e.type == kTypeReal) return static_cast<const RealTunableRange*>(e.address)->value;
  if (e.type == kTypeInt) return static_cast<const IntTunableRange*>(e.address)->value;
  return static_cast<const TimerTunableRange*>(e.address)->value;
}

// A missing name or a different type leaves the slot as it was, that is, on private storage. The
// type check also guards the cast from the untyped address.
template <typename T>
void bindNamed(T*& slot, const char* blockField, char type) {
  const DbugVarEntry* e = findRecord(blockField);
  if (e && e->type == type) slot = static_cast<T*>(elementOf(*e));
}

// Hidden state lies in the unnamed elements right after a block's named field of the same array.
template <typename T>
void bindAfter(T*& slot, const char* blockField, char type, int offset = 1) {
  const DbugVarEntry* e = findRecord(blockField);
  // The offset counts elements of T, not bytes: a named real at element 10 gives the hidden one at
  // element 11.
  if (e && e->type == type) slot = static_cast<T*>(elementOf(*e)) + offset;
}

// The first two hidden integers of a block: after the last integer the block names.
void bindHiddenIntegerPair(std::int32_t*& first, std::int32_t*& second, const char* block) {
  std::size_t length = std::strlen(block);
  std::int32_t* last = nullptr;
  for (std::int32_t i = 1; i < numDbugVar; ++i) {
    const DbugVarEntry& e = _dbug_var[i];
    // Matching the prefix is not enough: the dot right after it keeps a block from matching a
    // longer block name that begins the same way.
    if (e.type != kTypeInt || !e.name || std::strncmp(e.name, block, length) != 0 || e.name[length] != '.') continue;
    auto* element = static_cast<std::int32_t*>(elementOf(e));
    // Records may come in any order, so the highest address decides. Integers at elements 10, 12
    // and 11 give 12 as the last, and the hidden pair is 13 and 14.
    if (!last || element > last) last = element;
  }
  // A block without named integers leaves both masks on private storage.
  if (!last) return;
  first = last + 1;
  second = last + 2;
}

// "BI_07_VORN.HI_TSEVENT" and the like.
void numbered(char (&out)[64], const char* pattern, int n, const char* field) {
  char block[32];
  std::snprintf(block, sizeof block, pattern, n);
  // A null field leaves out the dot as well and gives the bare block name, which
  // bindHiddenIntegerPair needs.
  std::snprintf(out, sizeof out, "%s%s%s", block, field ? "." : "", field ? field : "");
}

// 0x80 is the usual CANopen identifier of the SYNC message. Resetting the counter makes it hold
// the milliseconds since the last one.
void sendSync(int network) {
  CanOpenSendNmtNow(network, 0x80, kNmtBuffers[network], 0);
  *_iogather_words.syncCounter[network] = 0;
}

}  // namespace

// Filled during static initialization, so the pointers are usable even before BindIoGatherWords
// runs.
IoGatherWords _iogather_words = unboundWords();

void BindIoGatherWords() {
  own = {};
  IoGatherWords& w = _iogather_words;
  // Starting from private storage again keeps no pointer from an earlier binding.
  w = unboundWords();
  char name[64];
  for (int k = 0; k < kGatherDiscreteInputs; ++k) {
    // Block numbers start at 1 while the index starts at 0: input 0 belongs to BI_01_VORN.
    numbered(name, "BI_%02d_VORN", k + 1, "HI_TSEVENT");
    bindAfter(w.diLevel[k], name, kTypeBool);
    numbered(name, "BI_%02d_VORN", k + 1, nullptr);
    bindHiddenIntegerPair(w.diFallMask[k], w.diRiseMask[k], name);
  }
  for (int n = 0; n < kGatherAnalogOutputs; ++n) {
    numbered(name, "AO_%02d_VORN", n + 1, "RDBK_RET");
    bindAfter(w.aoCounts[n], name, kTypeReal);
  }
  for (int n = 0; n < kGatherAnalogInputs; ++n) {
    numbered(name, "AI_%02d_VORN", n + 1, "HI_SP_MA");
    bindAfter(w.aiValue[n], name, kTypeReal);
    numbered(name, "AI_%02d_VORN", n + 1, "FAULT");
    bindNamed(w.aiFault[n], name, kTypeBool);
  }
  bindAfter(w.estop, "KEYPAD_TARN.DELAY_TIME", kTypeReal);
  for (int n = 0; n < kGatherRelays; ++n) {
    // The readback captures are words of the relay blocks' own code, not generated yet: they
    // stay in private storage.
    numbered(name, "RELAY_%02d", n + 1, "DISPLAY");
    bindNamed(w.relayCommand[n], name, kTypeBool);
  }
  bindNamed(w.fpgaAdcFault, "CHASS_STATUS.FPGA_ADC_FLT", kTypeBool);
  for (int net = 0; net < kGatherNetworks; ++net) {
    std::snprintf(name, sizeof name, "%s.RCV_MASK", kNetworkBlocks[net]);
    bindAfter(w.syncCounter[net], name, kTypeInt);
    std::snprintf(name, sizeof name, "%s.NMT_MSTR", kNetworkBlocks[net]);
    bindNamed(w.nmtMaster[net], name, kTypeInt);
  }
  // If the name is missing, the rate is the private word, which is 0.
  bindNamed(w.syncRateC, "NETWORK3.SYNC_RATE", kTypeInt);
}

std::int32_t _R10_iogather() {
  IoGatherWords& w = _iogather_words;
  // Input 0 last, as the channel blocks expect.
  for (int i = 1; i <= kGatherDiscreteInputs; ++i) {
    // Runs through 1 to 19 and then 0. Every block receives the whole latch words, not just the
    // bit of its own input.
    int k = i % kGatherDiscreteInputs;
    *w.diLevel[k] = ReadBooleanInput(k);
    *w.diFallMask[k] = static_cast<std::int32_t>(LoEventLatch);
    *w.diRiseMask[k] = static_cast<std::int32_t>(HiEventLatch);
  }
  // Channels 6 and 7 are the two actuators; here too the readback is taken before the new output
  // is written.
  for (int ch = 6; ch <= 7; ++ch) {
    GatherVornSrcRetReadback(ch);
    WriteVornActOut(ch, stVornActData[ch].S_actout);
  }
  // Each readback is taken before its output's new value is written.
  for (int n = 1; n <= kGatherAnalogOutputs; ++n) {
    // Output n uses readback channel n - 1, so outputs 1 to 6 take channels 0 to 5.
    GatherVornSrcRetReadback(n - 1);
    WriteAnalogOut(n, *w.aoCounts[n - 1]);
  }
  if (*w.nmtMaster[0] == 2) {
    *w.syncCounter[0] += 10;
    // A counter starting at 0 reaches 10 in one pass, so a SYNC goes out in each 10 ms pass while
    // this controller leads.
    if (*w.syncCounter[0] > 9) sendSync(0);
  }
  *w.estop = ReadVornEstop() ? 1.0f : 0.0f;
  // Inputs 24 to 31 carry the readbacks of relays 0 to 7. Each is read before its relay is
  // written, so it belongs to the command of an earlier pass.
  for (int n = 0; n < kGatherRelays; ++n) {
    *w.relayReadback[n] = ReadBooleanInput(24 + n);
    WriteBooleanOutput(n, *w.relayCommand[n]);
  }
  return 0;
}

std::int32_t _R20_iogather() {
  IoGatherWords& w = _iogather_words;
  for (int n = 0; n < kGatherAnalogInputs; ++n) *w.aiValue[n] = ReadVornAnalogIn(n, w.aiFault[n]);
  if (*w.nmtMaster[1] == 2) {
    *w.syncCounter[1] += 20;
    if (*w.syncCounter[1] >= 0) sendSync(1);
  }
  if (*w.nmtMaster[2] == 2) {
    *w.syncCounter[2] += 20;
    // The counter moves in steps of 20 ms, so the period is rounded up to a multiple of 20: a rate
    // of 50 sends at 60 ms, in every third pass.
    if (*w.syncCounter[2] >= *w.syncRateC) sendSync(2);
  }
  *w.fpgaAdcFault = GetFpgaAdcFault();
  return 0;
}
