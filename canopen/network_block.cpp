#include "canopen/network_block.h"

#include <cmath>
#include <cstdint>

#include "blocks/deviceblocks.h"
#include "blocks/networkfields.h"
#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "image/kernel.h"

namespace networkblock {
namespace {

// Frame and byte counts cost these bits on the bus: an 11-bit frame's overhead, and a data byte.
constexpr float kBitsPerFrame = 51.0f, kBitsPerByte = 8.0f;
constexpr std::int32_t kLedCycleMs = 1200;

void reportNotRunning(const BlockFrame& f) {
  f[kRxTxErrs] = f[kRxOverflow] = f[kTxOverflow] = 0;
  f[kBusOff] = 1;
  f[kTxWarn] = f[kRxWarn] = f[kTxErr] = f[kRxErr] = 0;
  f[kState] = -1;
  f[kNmtStatus] = -1;
  f[kGreen] = f[kRed] = 0;
}

// The counters are free-running 16-bit counts: the difference is taken modulo 65536, so a wrap
// between two passes loses no frame.
std::uint16_t since(std::uint16_t now, std::int32_t& last) {
  const auto counted = static_cast<std::uint16_t>(now - static_cast<std::uint16_t>(last));
  last = now;
  return counted;
}

void busLoad(const BlockFrame& f, CanOpenImage& r, std::int32_t passMs) {
  const int key = vx::intLock();
  const std::uint16_t irq = r.NumIrq, bytes = r.NumBytes;
  vx::intUnlock(key);
  const float bits = kBitsPerFrame * static_cast<float>(since(irq, f[kLastIrq])) +
                     kBitsPerByte * static_cast<float>(since(bytes, f[kLastBytes]));
  const float load = bits / (static_cast<float>(r.BaudRate) * 1000.0f) / (static_cast<float>(passMs) / 1000.0f) * 100.0f;
  float& filtered = f[kCanLoad];
  filtered = 0.1f * load + 0.9f * filtered;
  if (!std::isfinite(filtered)) filtered = 0.0f;
}

// Status 0 normal, 1 warning, 2 error passive, 3 bus-off.
void levels(std::uint8_t status, BoolWord& warn, BoolWord& err) {
  warn = (status & 3) != 0 ? 1 : 0;
  err = (status & 2) != 0 ? 1 : 0;
}

// The indicators of the CANopen indicator rules: green single flash stopped, blinking
// pre-operational, on operational; red single flash at a warning level, on at bus-off.
void indicators(const BlockFrame& f, const CanOpenImage& r, std::int32_t passMs) {
  std::int32_t& count = f[kLedCount];
  const std::int32_t t = count * passMs;
  BoolWord& green = f[kGreen];
  BoolWord& red = f[kRed];
  if (f[kBusOff] == 1) {
    red = 1;
    green = 0;
  } else if (r.NmtState == kNmtStopped || r.NmtState == kNmtPreOperational || r.NmtState == kNmtOperational) {
    if (r.NmtState == kNmtStopped) {
      if (t == 0) green = 1;
      if (t > 199) green = 0;
    } else if (r.NmtState == kNmtPreOperational) {
      green = ((t / 100) & 2) == 0 ? 1 : 0;
    } else {
      green = 1;
    }
    red = (f[kTxWarn] == 1 || f[kRxWarn] == 1) && t > 999 ? 1 : 0;
  }
  ++count;
  if (count * passMs > kLedCycleMs - 1) count = 0;
}

}  // namespace

void step(const BlockFrame& f) {
  const std::int32_t port = f[kPort];
  // A network the supervision could not open is as closed as one it never opened.
  CanOpenImage* const open = openRecord(port);
  if (f[kInUse] != 1 || f[kOpened] != 1 || open == nullptr) {
    reportNotRunning(f);
    return;
  }
  CanOpenImage& r = *open;
  const auto passMs = static_cast<std::int32_t>(std::lround(f.dt * 1000.0f));
  const std::int32_t passesPerSecond = passMs > 0 ? 1000 / passMs : 1;
  // The NMT calls' results are not used: a refused command shows in the nodes' states.
  if (f[kAutoGo] == 1) {
    std::int32_t& count = f[kGoCount];
    if (++count > passesPerSecond - 1) {
      static_cast<void>(CanOpenGoOperational(port));
      count = 0;
    }
  }
  const bool trigger = f.wired(kNodeOp) && f[kNodeOp] == 1;
  BoolWord& started = f[kNodeStart];
  if (!trigger) {
    started = 0;
  } else if (started == 0) {
    static_cast<void>(CanOpenNodeGoOperational(port, f[kNodeId] & 0xFF));
    started = 1;
  }
  f[kNmtStatus] = r.NmtState;
  static_cast<void>(CanOpenProcessTimers(port));
  busLoad(f, r, passMs);
  f[kRxTxErrs] = r.Errors;
  f[kRxOverflow] = r.RxOverFlowCounter;
  f[kTxOverflow] = r.TxOverFlowCounter;
  f[kBusOff] = r.BusOff != 0 ? 1 : 0;
  levels(r.TxStatusFlags, f[kTxWarn], f[kTxErr]);
  levels(r.RxStatusFlags, f[kRxWarn], f[kRxErr]);
  indicators(f, r, passMs);
}

}  // namespace networkblock

namespace canport {
namespace {

// No group runs a port block; the registry still takes a type's code by its step.
void step(const BlockFrame&) {}
void start(const BlockFrame& f) { f[kVersion] = CanVersion(); }

}  // namespace
}  // namespace canport

bool RegisterNetworkBlock() {
  return RegisterDeviceBlock(DeviceType::CANOPEN_NTW, DeviceBlockCode{.step = networkblock::step}) ==
             DeviceRegistration::Done &&
         RegisterDeviceBlock(DeviceType::CAN_PORT, DeviceBlockCode{.step = canport::step, .start = canport::start}) ==
             DeviceRegistration::Done;
}
