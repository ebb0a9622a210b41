// Current-output model: six analog outputs and two actuator outputs drive the current their
// register commands while the outputs are enabled; the source and return readback converters
// measure it, unless a fault is injected.
#include <algorithm>
#include <cmath>

#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/fpga.h"

namespace vx::board {
namespace {

constexpr int kLoops = 8;

struct LoopRegs {
  std::uint32_t output;
  std::uint32_t source;
  std::uint32_t ret;
};
constexpr LoopRegs kRegs[kLoops] = {
    {0x8080F170u, 0x8080F130u, 0x8080F138u}, {0x8080F180u, 0x8080F140u, 0x8080F148u},
    {0x8080F190u, 0x8080F132u, 0x8080F13Au}, {0x8080F1A0u, 0x8080F142u, 0x8080F14Au},
    {0x8080F1B0u, 0x8080F134u, 0x8080F13Cu}, {0x8080F1C0u, 0x8080F144u, 0x8080F14Cu},
    {0x8080F1D0u, 0x8080F136u, 0x8080F13Eu}, {0x8080F1E0u, 0x8080F146u, 0x8080F14Eu},
};

constexpr double kAnalogCountsPerMa = 568.89;
constexpr double kActuatorLowCountsPerMa = 517.86;
constexpr double kActuatorHighCountsPerMa = 67.546;

// The readbacks as the model last set them, and the words they came from: a write of the control
// or output word that changes neither finds them as they stand (the drivers write the control word
// several times a pass).
struct Shown {
  bool valid = false;
  std::uint16_t control = 0, output = 0;
  std::uint16_t source = 0, ret = 0;
};

struct Loop {
  LoopFault fault = LoopFault::None;
  double stuckMa = 0.0;
  Shown shown;
};
Loop loops[kLoops];

bool highRange(int ch, std::uint16_t control) {
  return ch == 6 ? (control & 0x2u) != 0 : ch == 7 && (control & 0x8u) != 0;
}

double driven(int ch, std::uint16_t control, std::uint16_t output) {
  if (!(control & detail::kOutputEnable)) return 0.0;
  double counts = output;
  if (ch < 6) return counts / kAnalogCountsPerMa;
  bool enabled = ch == 6 ? (control & 0x1u) != 0 : (control & 0x4u) != 0;
  if (!enabled) return 0.0;
  return counts / (highRange(ch, control) ? kActuatorHighCountsPerMa : kActuatorLowCountsPerMa);
}

double driven(int ch) { return driven(ch, detail::outputControl(), fpga::peek(kRegs[ch].output)); }

std::uint16_t readbackWord(double count) {
  long c = std::clamp(std::lround(count), 0L, 4095L);
  return static_cast<std::uint16_t>(c << 4);
}

void refresh(int ch, std::uint16_t control) {
  const std::uint16_t output = fpga::peek(kRegs[ch].output);
  Shown& shown = loops[ch].shown;
  if (shown.valid && shown.control == control && shown.output == output && fpga::peek(kRegs[ch].source) == shown.source &&
      fpga::peek(kRegs[ch].ret) == shown.ret)
    return;
  double ma = driven(ch, control, output);
  double source = ma, ret = ma;
  switch (loops[ch].fault) {
    case LoopFault::None: break;
    case LoopFault::Open: source = ret = 0.0; break;
    case LoopFault::Short: ret = 0.0; break;
    case LoopFault::Stuck: source = ret = loops[ch].stuckMa; break;
  }
  double sourceCount, returnCount;
  if (ch < 6) {
    sourceCount = (source + 40.96048) / 0.04002001;
    returnCount = ret / 0.01235;
  } else {
    sourceCount = source / (highRange(ch, control) ? 0.4002 : 0.0522);
    returnCount = ret / 0.2001;
  }
  shown = {true, control, output, readbackWord(sourceCount), readbackWord(returnCount)};
  fpga::poke(kRegs[ch].source, shown.source);
  fpga::poke(kRegs[ch].ret, shown.ret);
}

void refresh(int ch) { refresh(ch, detail::outputControl()); }

void refreshAll() {
  const std::uint16_t control = detail::outputControl();
  for (int ch = 0; ch < kLoops; ++ch) refresh(ch, control);
}

}  // namespace

namespace detail {

void loopsOnWrite(std::uint32_t address) {
  if (address == kControl || address == kCpuDisable) {
    refreshAll();
    return;
  }
  for (int ch = 0; ch < kLoops; ++ch)
    if (address == kRegs[ch].output) refresh(ch);
}

void resetLoops() {
  for (Loop& l : loops) l = {};
  refreshAll();
}

}  // namespace detail

void setLoopFault(int ch, LoopFault fault, double stuckMa) {
  if (ch < 0 || ch >= kLoops) return;
  std::lock_guard g(detail::modelMutex());
  loops[ch] = {fault, stuckMa, {}};
  refresh(ch);
}

double drivenMa(int ch) {
  if (ch < 0 || ch >= kLoops) return 0.0;
  std::lock_guard g(detail::modelMutex());
  return driven(ch);
}

}  // namespace vx::board
