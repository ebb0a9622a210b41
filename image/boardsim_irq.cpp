// The board's processor-request interrupt: the FPGA's interrupt sources, and the request line
// that the platform delivers to the one connected handler.
#include "image/board.h"
#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/fpga.h"
#include "image/kernel_core.h"

namespace vx {
namespace board {
namespace {

constexpr std::uint32_t kIntMaster = 0x8080F030u;
constexpr std::uint32_t kIntPending = 0x8080F032u;
constexpr std::uint32_t kIntMask = 0x8080F034u;
constexpr std::uint32_t kIntAck = 0x8080F036u;
constexpr std::uint16_t kSources = 0x03FFu;

// Under the model lock.
CpuRqstHandler handler = nullptr;
int handlerArg = 0;
bool requestEnabled = false;
bool delivering = false;  // a request is on its way to the CPU

bool lineAsserted() {
  return (fpga::peek(kIntMaster) & 1u) && (fpga::peek(kIntPending) & fpga::peek(kIntMask) & kSources);
}

void deliver();

// Needs the model lock. One request at a time: a source raised while one is on its way is
// served by the handler's reading of the pending word, or by the next request if it comes after
// that reading. A handler that leaves a source pending is not entered again until the next raise,
// so a faulty handler cannot keep the CPU in interrupt context at one instant of virtual time.
void requestIfAsserted() {
  if (!handler || !requestEnabled || delivering || !lineAsserted()) return;
  Kernel* k = kernelOrNull();
  if (!k) return;
  delivering = true;
  k->raiseAt(k->nowNs(), "cpu request", deliver);
}

// Interrupt context, under the interrupt lock.
void deliver() {
  CpuRqstHandler h = nullptr;
  int arg = 0;
  {
    std::lock_guard g(detail::modelMutex());
    delivering = false;
    // Masked or acknowledged before the CPU took it: no interrupt.
    if (!handler || !requestEnabled || !lineAsserted()) return;
    h = handler;
    arg = handlerArg;
  }
  // Without the model lock: the handler's register writes reach the models from the writer's side.
  h(arg);
}

}  // namespace

namespace detail {

void irqOnWrite(std::uint32_t address, std::uint16_t value) {
  if (address == kIntAck) fpga::poke(kIntPending, static_cast<std::uint16_t>(fpga::peek(kIntPending) & ~value));
  if (address == kIntMask || address == kIntMaster) requestIfAsserted();
}

void resetIrq() {
  handler = nullptr;
  handlerArg = 0;
  requestEnabled = false;
  delivering = false;
}

}  // namespace detail

void raiseSources(std::uint16_t bits) {
  std::lock_guard g(detail::modelMutex());
  if (!(fpga::peek(kIntMaster) & 1u)) return;
  auto enabled = static_cast<std::uint16_t>(bits & fpga::peek(kIntMask) & kSources);
  fpga::poke(kIntPending, static_cast<std::uint16_t>(fpga::peek(kIntPending) | enabled));
  requestIfAsserted();
}

}  // namespace board

STATUS QMCpuRqstConnect(CpuRqstHandler handler, int arg) {
  if (!handler) return ERROR;
  std::lock_guard g(board::detail::modelMutex());
  board::handler = handler;
  board::handlerArg = arg;
  // A request sent to an emulator that has gone never arrives: a new connection starts afresh.
  board::delivering = false;
  return OK;
}

STATUS QMCpuRqstInit() {
  std::lock_guard g(board::detail::modelMutex());
  board::requestEnabled = true;
  board::requestIfAsserted();
  return OK;
}

}  // namespace vx
