// Speed-probe model: the FPGA's period capture of four toothed-wheel inputs at 64 MHz, and the
// voltage monitors of the two magnetic-pickup / proximity inputs.
#include <algorithm>
#include <cmath>

#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/chips.h"
#include "image/fpga.h"

namespace vx::board {
namespace {

constexpr double kClockHz = 64e6;
constexpr int kChannels = 4;
constexpr int kSamples = 50;

struct Probe {
  double hz = 0.0;
  bool injected = false;
  std::uint32_t injectedCount = 0;
  double sinceEdgeNs = 0.0;  // time since the last tooth edge
  double teeth = 0.0;        // teeth counted, fractional
  bool openWire = false;
  double pickupVolts = 0.0;
  double proxHigh = 0.0;
  double proxLow = 0.0;
  bool monitorFault = false;
};
Probe probes[kChannels];

// Channel blocks are 0x100 apart, so channel 2 starts at 0x8080F500.
std::uint32_t block(int ch) { return 0x8080F300u + 0x100u * static_cast<std::uint32_t>(ch); }

// Saturates, because converting a double beyond the 32-bit range is undefined. One tooth per
// period at 0.01 Hz would be 6.4e9 counts and reads 0xFFFFFFFF.
std::uint32_t counts(double c) { return c >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c); }

// Rewrites all of a channel's registers from its Probe, so setters change the state first and then
// call this under the model lock.
void refresh(int ch) {
  const Probe& p = probes[ch];
  std::uint32_t b = block(ch);
  // The register holds the teeth per period less one: 3 at 1000 Hz means 4 teeth, 4 * 64e6 / 1000
  // = 256000 counts.
  double teethPerPeriod = static_cast<double>(fpga::peek(b + 0xF0)) + 1.0;
  const std::uint32_t period = p.hz > 0.0 ? counts(teethPerPeriod * kClockHz / p.hz) : 0;
  const std::uint32_t sample = p.injected ? p.injectedCount : period;
  fpga::fill32(b, sample, kSamples);
  if (p.hz > 0.0) detail::poke32(b + 0xFC, period);  // without pulses the last period stays
  detail::poke32(b + 0xF8, counts(p.sinceEdgeNs * kClockHz / 1e9));
  // The counter wraps at 16 bits: 65537 teeth read as 1.
  fpga::poke(b + 0xF4, static_cast<std::uint16_t>(static_cast<std::uint64_t>(p.teeth) & 0xFFFFu));
}

// The bit is active low, 0x100 for device 0 and 0x200 for device 1, so a cleared control word
// leaves the test current on.
bool testCurrentOn(std::uint32_t device) {
  return (fpga::peek(detail::kControl) & (0x100u << device)) == 0;
}

std::uint16_t monitorCode(double code) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(code), 0L, 0x7FFL));
}

}  // namespace

namespace detail {

// A new teeth-per-period setting rescales the period and samples at once, without waiting for
// advanceProbes.
void probesOnWrite(std::uint32_t address) {
  for (int ch = 0; ch < kChannels; ++ch)
    if (address == block(ch) + 0xF0) refresh(ch);
}

void resetProbes() {
  for (int ch = 0; ch < kChannels; ++ch) {
    probes[ch] = {};
    refresh(ch);
  }
}

}  // namespace detail

void setToothFrequency(int ch, double hz) {
  if (ch < 0 || ch >= kChannels) return;
  std::lock_guard g(detail::modelMutex());
  probes[ch].hz = hz > 0.0 ? hz : 0.0;
  probes[ch].injected = false;
  // Keeps the period in progress shorter than one tooth: 3 ms since the edge becomes 0.5 ms at 400
  // Hz. At 0 Hz the elapsed time is kept and goes on growing.
  if (probes[ch].hz > 0.0) probes[ch].sinceEdgeNs = std::fmod(probes[ch].sinceEdgeNs, 1e9 / probes[ch].hz);
  refresh(ch);
}

void advanceProbes(std::int64_t ns) {
  std::lock_guard g(detail::modelMutex());
  for (int ch = 0; ch < kChannels; ++ch) {
    Probe& p = probes[ch];
    p.sinceEdgeNs += static_cast<double>(ns);
    // At 1000 Hz, 2.5 ms adds 2.5 teeth and leaves 0.5 ms since the last edge. Without pulses only
    // the elapsed time grows, until its count saturates after about 67 s.
    if (p.hz > 0.0) {
      p.teeth += p.hz * static_cast<double>(ns) / 1e9;
      p.sinceEdgeNs = std::fmod(p.sinceEdgeNs, 1e9 / p.hz);
    }
    refresh(ch);
  }
}

void injectSampleCount(int ch, std::uint32_t count) {
  if (ch < 0 || ch >= kChannels) return;
  std::lock_guard g(detail::modelMutex());
  // Only the 50 samples are overridden; the last period still follows the frequency.
  probes[ch].injected = true;
  probes[ch].injectedCount = count;
  refresh(ch);
}

void setOpenWire(int ch, bool open) {
  if (ch < 0 || ch >= kChannels) return;
  std::lock_guard g(detail::modelMutex());
  // No refresh here: the voltages have no register and are worked out when ADT1018_Read is called.
  probes[ch].openWire = open;
}

void setPickupVolts(int ch, double volts) {
  if (ch < 0 || ch >= kChannels) return;
  std::lock_guard g(detail::modelMutex());
  probes[ch].pickupVolts = volts;
}

void setProximityLevels(int ch, double highV, double lowV) {
  if (ch < 0 || ch >= kChannels) return;
  std::lock_guard g(detail::modelMutex());
  probes[ch].proxHigh = highV;
  probes[ch].proxLow = lowV;
}

void setPhaseCount(std::uint32_t count) {
  std::lock_guard g(detail::modelMutex());
  detail::poke32(0x8080F240u, count);
}

void setVoltageMonitorFault(int device, bool failing) {
  // Only channels 0 and 1 have a voltage monitor.
  if (device < 0 || device > 1) return;
  std::lock_guard g(detail::modelMutex());
  probes[device].monitorFault = failing;
}

}  // namespace vx::board

namespace vx {

// The word carries the command in and the conversion out, left-aligned by 4 bits; the result is 0,
// or -1 on failure.
int ADT1018_Read(std::uint32_t device, std::uint16_t* word) {
  if (device > 1 || !word) return -1;
  std::lock_guard g(board::detail::modelMutex());
  const board::Probe& p = board::probes[device];
  if (p.monitorFault) return -1;  // the word keeps the command
  std::uint16_t command = *word;
  double code = 0.0;
  if ((command & 0xF000u) == 0xE000u) {
    // An open pickup wire lets the test current pull the input to the supply.
    double volts = p.openWire && board::testCurrentOn(device) ? 12.0 : p.pickupVolts;
    // The open wire's 12 V gives 685.7, rounded to 686 (0x2AE), and the word reads 0x2AE0.
    code = volts / 0.0175;
  } else {
    double volts = ((command >> 12) & 0x3u) == 1 ? p.proxLow : p.proxHigh;
    // The scale is offset so that -5 V is code 0; 5 V gives 500, word 0x1F40.
    code = (volts + 5.0) / 0.02;
  }
  *word = static_cast<std::uint16_t>(board::monitorCode(code) << 4);
  return 0;
}

}  // namespace vx
