/*
 * Turns the executive's I/O calls into reads and writes of 16-bit FPGA registers, keeping a few
 * words of state in RAM between calls. The lock state in IoLock is shared by io_lock, which also
 * switches the output-enable bit, and by the analog and actuator writers, which send 0 while it is
 * set. Discrete inputs are compared with the previous sample to build the edge latches.
 * Calibration goes from the flash copy to RAM in ReadCalValues, and ValidateCalChecksum then
 * judges the RAM copy, so the read has to come first.
 */
#include "executive/drivers_standin.h"

#include <cstring>

#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "image/board.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

namespace {

// Read-modify-write, so that the register's other bits keep their values.
void setBits(std::uint32_t address, std::uint16_t bits) {
  QMIO_fpgaWrUint16(address, static_cast<std::uint16_t>(QMIO_fpgaRdUint16(address) | bits));
}

void clearBits(std::uint32_t address, std::uint16_t bits) {
  QMIO_fpgaWrUint16(address, static_cast<std::uint16_t>(QMIO_fpgaRdUint16(address) & ~bits));
}

// The two 16-bit registers form one word in which bit n is input n; input 17, for example, is bit
// 1 of the high register.
std::uint32_t inputLevels() {
  return static_cast<std::uint32_t>(QMIO_fpgaRdUint16(kFpgaInputsLow)) |
         static_cast<std::uint32_t>(QMIO_fpgaRdUint16(kFpgaInputsHigh)) << 16;
}

constexpr std::uint32_t kDiscreteInputMask = 0x000FFFFFu;  // inputs 0..19
std::uint32_t previousLevels = 0;
// False until the first sample, so that inputs already high at start are not taken for rising
// edges.
bool levelsSeen = false;

std::uint16_t dacCounts(float counts) {
  // Written as a negated comparison so that a not-a-number also gives 0; converting one to an
  // integer would be undefined.
  if (!(counts > 0.0f)) return 0;
  if (counts > 13937.561f) return 13937;
  return static_cast<std::uint16_t>(counts);
}

}  // namespace

// Starts locked: analog and actuator writes put out 0 until io_lock is called with kIoLockRelease.
std::uint32_t IoLock = 1;

// Any mode other than kIoLockRelease locks. The change reaches the output-enable bit at once,
// while the count registers change only at the next write of each output.
void io_lock(std::uint32_t mode) {
  if (mode == kIoLockRelease) {
    IoLock = 0;
    setBits(kFpgaControl, 0x8000);
  } else {
    IoLock = 1;
    clearBits(kFpgaControl, 0x8000);
  }
}

void WatchdogDisable() { clearBits(kFpgaWatchdog, 0x0001); }

void WatchdogEnable() {
  // Clearing bit 0 first gives the register a 0-to-1 change even when the watchdog was already
  // enabled.
  WatchdogDisable();
  setBits(kFpgaWatchdog, 0x0001);
}

void Vorn_application_stop_tasks() {}  // LED 8 of the port expander: no expander in the stand-in

void DisableInterrupts() {
  // The master goes off first, then the pending requests are acknowledged, and last the individual
  // enables are cleared.
  QMIO_fpgaWrUint16(kFpgaIntMaster, 0);
  QMIO_fpgaWrUint16(kFpgaIntAck, 0xFFFF);
  QMIO_fpgaWrUint16(kFpgaIntEnable, 0);
}

void CpuIntrHandler(int) {}

void Assert_IOLOCK() {
  // Without the permissive neither the password word nor the lock is touched.
  if (_SYS_INFO_LOCK_PER != 1) return;
  _SYS_INFO_C_PWD = 1;
  io_lock(kIoLockAssert);
}

std::int32_t VornRS485Enable(std::int32_t) { return 0; }

std::uint32_t LoEventLatch = 0;
std::uint32_t HiEventLatch = 0;
std::uint32_t VornTimeStampEn = 0;
TimeValue TimeStampClockVorn = {};
std::uint32_t TimeStampMsCntrVorn = 0;

void UpdateVornDITimeStamp() {
  std::uint32_t levels = inputLevels() & kDiscreteInputMask;
  // Only the latching depends on VornTimeStampEn. The levels are still recorded while it is off,
  // so changes from that time do not appear as edges when it is switched on.
  if (levelsSeen && VornTimeStampEn == 1) {
    // With previous levels 0101 and new levels 0110, changed is 0011: bit 0 fell and goes to
    // LoEventLatch, bit 1 rose and goes to HiEventLatch. Latched bits stay set here, since they
    // are only ORed in.
    std::uint32_t changed = levels ^ previousLevels;
    LoEventLatch |= changed & ~levels;
    HiEventLatch |= changed & levels;
  }
  previousLevels = levels;
  levelsSeen = true;
  TimeStampMsCntrVorn += 5;
}

std::int32_t ReadBooleanInput(std::int32_t n) {
  if (n < 0 || n > 31) return 0;
  return (inputLevels() >> n) & 1u ? 1 : 0;
}

// Only the value 1 sets the relay bit; any other value clears it. The other relays keep their
// state because the word is read back first, and 0x4000 is set in each write. IoLock is not
// consulted.
void WriteBooleanOutput(std::int32_t n, std::int32_t value) {
  if (n < 0 || n > 7) return;
  std::uint16_t word = QMIO_fpgaRdUint16(kFpgaRelayOut);
  std::uint16_t bit = static_cast<std::uint16_t>(1u << n);
  word = static_cast<std::uint16_t>(value == 1 ? word | bit : word & ~bit);
  QMIO_fpgaWrUint16(kFpgaRelayOut, static_cast<std::uint16_t>(word | 0x4000));
}

void InitBooleanOutput(std::int32_t n) { WriteBooleanOutput(n, 0); }

VornActData stVornActData[kVornActChannels] = {};

void GatherVornSrcRetReadback(std::int32_t ch) {
  if (ch < 0 || ch >= kVornActChannels) return;
  // Each channel takes 4 bytes: channel 7 has its source at offset 28 and its return at offset 30.
  // Only the low 12 bits of each are kept.
  std::uint32_t source = kFpgaReadbackAdc + 4u * static_cast<std::uint32_t>(ch);
  stVornActData[ch].SourceReadback = QMIO_fpgaRdUint16(source) & 0x0FFF;
  stVornActData[ch].ReturnReadback = QMIO_fpgaRdUint16(source + 2) & 0x0FFF;
}

void WriteVornActOut(std::int32_t ch, float counts) {
  if (ch != 6 && ch != 7) return;
  // Counts outside the open range 0 to 65535, and a not-a-number, give 0 instead of being limited
  // to the nearest end.
  std::uint16_t value = counts > 0.0f && counts < 65535.0f ? static_cast<std::uint16_t>(counts) : 0;
  QMIO_fpgaWrUint16(kFpgaActuatorOut1 + 4u * static_cast<std::uint32_t>(ch - 6), IoLock ? 0 : value);
}

void WriteAnalogOut(std::int32_t ch, float counts) {
  if (ch < 1 || ch > 6) return;
  QMIO_fpgaWrUint16(kFpgaAnalogOut1 + 4u * static_cast<std::uint32_t>(ch - 1), IoLock ? 0 : dacCounts(counts));
}

void InitVornActOut(std::int32_t ch) {
  if (ch != 6 && ch != 7) return;
  std::uint32_t reg = kFpgaActuatorOut1 + 4u * static_cast<std::uint32_t>(ch - 6);
  QMIO_fpgaWrUint16(reg, 0);
  // The word after the output register is its full scale; the output itself is set to 0 before it.
  QMIO_fpgaWrUint16(reg + 2, 14222);
}

void InitAnalogOut(std::int32_t ch) {
  if (ch < 1 || ch > 6) return;
  std::uint32_t reg = kFpgaAnalogOut1 + 4u * static_cast<std::uint32_t>(ch - 1);
  QMIO_fpgaWrUint16(reg, 0);
  QMIO_fpgaWrUint16(reg + 2, 14222);
}

void InitVornReadbacksFpga() {
  QMIO_fpgaWrUint16(kFpgaReadbackSetup, 0);
  QMIO_fpgaWrUint16(0x8080F0C2u, 7);
  QMIO_fpgaWrUint16(kFpgaReadbackSetup, 3);
}

void InitVornAnalogInsFpga(std::int32_t) {}  // the register file's SPI never times out

float ReadVornAnalogIn(std::int32_t ch, std::int32_t* fault) {
  if (ch < 0 || ch > 7) {
    if (fault) *fault = 1;
    vx::printf("Unknown Analog Input Channel\n");
    return 0.0f;
  }
  if (fault) *fault = 0;
  // The register is taken as signed, so raw 0 lies mid-range at about 12.496, and the ends -32768
  // and 32767 give about -1.14 and 26.13.
  auto raw = static_cast<std::int16_t>(QMIO_fpgaRdUint16(kFpgaAnalogIn0 + 4u * static_cast<std::uint32_t>(ch)));
  return static_cast<float>(raw) * 0.000416127f + 12.495655f;
}

std::int32_t ReadVornEstop() { return QMIO_fpgaRdUint16(kFpgaStatus) & 0x0001 ? 1 : 0; }

std::int32_t GetFpgaAdcFault() { return QMIO_fpgaRdUint16(kFpgaStatus) & 0x000C ? 1 : 0; }

void InitVornBackLight() {
  QMIO_fpgaWrUint16(kFpgaBacklight, 0);
  QMIO_fpgaWrUint16(kFpgaBacklight + 2, 6400);
}

VornTssData stVornTssData[kVornTssChannels] = {};
std::uint32_t VornTssUsed[kVornTssChannels] = {};

void FilterVornTss(std::int32_t ch) {
  if (ch >= 0 && ch < kVornTssChannels) ++stVornTssData[ch].FilterSteps;
}

void InitVornTss(std::int32_t ch) {
  if (ch < 0 || ch >= kVornTssChannels) return;
  VornTssData& d = stVornTssData[ch];
  VornTssUsed[ch] = 1;
  d.Status |= 0x18u;
  d.Derivative = 0.0f;
  // Filter weight for a 5 ms step: a time constant of 45 ms gives 5 / 50 = 0.1. A time constant of
  // 0 or less gives 1.
  d.Factor1 = d.Tau1Ms > 0 ? 5.0f / static_cast<float>(d.Tau1Ms + 5) : 1.0f;
  d.Factor2 = d.Tau2Ms > 0 ? 5.0f / static_cast<float>(d.Tau2Ms + 5) : 1.0f;
  // Channels 0 and 2 share one threshold register pair and channels 1 and 3 the other, so setting
  // up one channel also sets its partner's threshold.
  std::uint32_t threshold = ch % 2 ? kFpgaProxThreshold13 : kFpgaProxThreshold02;
  QMIO_fpgaWrUint16(threshold, 0);
  QMIO_fpgaWrUint16(threshold + 2, 5246);
}

void InitVornProxVThresh(std::int32_t ch) {
  if (ch < 0 || ch >= kVornTssChannels) return;
  std::uint32_t reg = ch % 2 ? kFpgaProxThreshold13 : kFpgaProxThreshold02;
  QMIO_fpgaWrUint16(reg, 0);
  QMIO_fpgaWrUint16(reg + 2, 14222);
}

namespace {
[[noreturn]] void openWireTestLoop() {
  // Waits without limit for the application to be initialized, then idles for good, as the task
  // entry must not return.
  QMOS_WaitSemaphore(app_inited, -1);
  for (;;) QMOS_SleepMillisec(250);  // no supply monitor or probe to test in the stand-in
}
}  // namespace

void VORNTARN_IO_TSS_01_5732OpenWireTest(std::intptr_t) { openWireTestLoop(); }
void VORNTARN_IO_TSS_02_5733OpenWireTest(std::intptr_t) { openWireTestLoop(); }

namespace {

// A factory-calibrated board: unit slopes, zero intercepts, and the checksum that makes the sum
// of all 89 words 0.
VornCalBlock factoryCalibration() {
  VornCalBlock block = {};
  for (VornCalPair& p : block.pair) p = {1.0f, 0.0f};
  std::uint32_t words[88];
  std::memcpy(words, &block, sizeof words);
  std::uint32_t sum = 0;
  for (std::uint32_t w : words) sum += w;
  // The unsigned sum wraps at 32 bits. The 44 slopes of 1.0 (0x3F800000) add up to 0xEA000000, so
  // the checksum becomes 0x16000000 and the total 0.
  block.checksum = 0u - sum;
  return block;
}

}  // namespace

VornCalBlock VornCalData = {};
VornCalBlock VornCalFlash = factoryCalibration();
std::int32_t VornCalReadStatus = 0;

// On a failed read the status is passed on and VornCalData keeps its former contents.
std::int32_t ReadCalValues() {
  if (VornCalReadStatus != 0) {
    vx::printf("Reading calibration values from Flash to RAM has failed!\n");
    return VornCalReadStatus;
  }
  VornCalData = VornCalFlash;
  return 0;
}

std::int32_t ValidateCalChecksum() {
  // An all-zero block would also sum to 0 and pass as valid, so a zero checksum is refused before
  // the sum is taken.
  if (VornCalData.checksum == 0) {
    vx::printf("\nCAL Values are all zeros.\n");
    return -1;
  }
  std::uint32_t words[89];
  std::memcpy(words, &VornCalData, sizeof words);
  std::uint32_t sum = 0;
  for (std::uint32_t w : words) sum += w;
  // 0 means a valid block; otherwise the non-zero remainder is returned.
  return static_cast<std::int32_t>(sum);
}

// Changes the pairs in RAM only; the checksum word and the flash copy stay as they are.
void SetCalDefaults() {
  for (VornCalPair& p : VornCalData.pair) p = {1.0f, 0.0f};
}
