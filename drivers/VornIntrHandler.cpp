/*
 * Serves the FPGA's interrupt sources from one handler: each pending bit is counted, dispatched
 * and acknowledged on its own. The enable and disable calls change the mask bit with the same
 * number as the source. CpuIntrHandlerInit empties that mask, so other sources must be enabled
 * after it, and again after DisableInterrupts.
 */
#include "drivers/VornIntrHandler.h"

#include "drivers/Misfire.h"
#include "drivers/VornEngineSpeed.h"
#include "drivers/qmiobus.h"
#include "executive/appreports.h"
#include "executive/redundancylink.h"
#include "image/kernel.h"

std::uint32_t CpuIntrCount[kCpuIntrSources + 1] = {};
CpuIntrCallback pCpuIntrCallbackRoutine = nullptr;
std::uint32_t CpuIntrCallbackArg = 0;

namespace {

constexpr std::uint32_t kMaster = 0x8080F030u;
constexpr std::uint32_t kPending = 0x8080F032u;
constexpr std::uint32_t kMask = 0x8080F034u;
constexpr std::uint32_t kAck = 0x8080F036u;
// Counter n: clear word, reload count, control.
constexpr std::uint32_t kCounter[2][3] = {{0x8080F052u, 0x8080F054u, 0x8080F056u},
                                          {0x8080F062u, 0x8080F064u, 0x8080F066u}};

void acknowledge(int bit) { QMIO_fpgaWrUint16(kAck, static_cast<std::uint16_t>(1u << bit)); }

}  // namespace

void CpuIntrHandler(int) {
  ++CpuIntrCount[0];
  // Only bits in this one snapshot are served; another source rising during the loop is left
  // unacknowledged for a later entry.
  std::uint16_t pending = QMIO_fpgaRdUint16(kPending);
  for (int bit = 0; bit < kCpuIntrSources; ++bit) {
    if (!(pending & (1u << bit))) continue;
    ++CpuIntrCount[bit + 1];
    switch (bit) {
      case 0:
        // Sources 0 and 1 are acknowledged before their report is sent, and the continue skips the
        // shared acknowledgement below.
        acknowledge(bit);
        SendAppEvent(3, "External Watchdog Timeout!");
        continue;
      case 1:
        acknowledge(bit);
        SendAppEvent(3, "Power Failed!");
        continue;
      case 2:
        if (pCpuIntrCallbackRoutine) pCpuIntrCallbackRoutine(CpuIntrCallbackArg);
        break;
      case 3: ReadSpeed(0); break;
      case 4: ReadSpeed(1); break;
      case 5: RunMisfire(0); break;
      case 6: RunMisfire(1); break;
      case 7: RedundancyFailover(); break;
      case 8: RedundancyCounter1(); break;
      default: break;
    }
    acknowledge(bit);
  }
}

void CpuIntrHandlerInit() {
  // Everything is masked and stale requests are cleared before source 0 and then the master enable
  // open, so nothing left over fires at once.
  QMIO_fpgaWrUint16(kMask, 0);
  QMIO_fpgaWrUint16(kAck, 0xFFFF);
  fpgaModify(kMask, 0, 0x0001);
  fpgaModify(kMaster, 0, 0x0001);
}

void DisableInterrupts() {
  QMIO_fpgaWrUint16(kMaster, 0);
  QMIO_fpgaWrUint16(kAck, 0xFFFF);
  QMIO_fpgaWrUint16(kMask, 0);
}

void EnableOneMsIntr() { fpgaModify(kMask, 0, 0x0004); }
void EnableFailoverIntr() { fpgaModify(kMask, 0, 0x0080); }

void EnableMisfireIntr(std::int32_t channel) {
  if (channel == 0 || channel == 1) fpgaModify(kMask, 0, static_cast<std::uint16_t>(0x0020u << channel));
}

void DisableMisfireIntr(std::int32_t channel) {
  if (channel == 0 || channel == 1) fpgaModify(kMask, static_cast<std::uint16_t>(0x0020u << channel), 0);
}

void EnableCounterIntr(std::int32_t n, std::int32_t count) {
  if (n != 1 && n != 2) return;
  const std::uint32_t* c = kCounter[n - 1];
  QMIO_fpgaWrUint16(c[0], 0);
  // The reload register holds 16 bits: a longer period is held at the longest one the counter
  // can count rather than wrapped to a short one.
  std::int64_t reload = static_cast<std::int64_t>(count) * 2;
  // A count of 20000 loads 40000, 32768 would double to 65536 and loads 65535, and a negative
  // count loads 0.
  QMIO_fpgaWrUint16(c[1], static_cast<std::uint16_t>(reload < 0 ? 0 : reload > 0xFFFF ? 0xFFFF : reload));
  QMIO_fpgaWrUint16(c[2], 3);
  // Unmasked last, when the counter is already cleared, loaded and started; stopping goes the
  // other way, mask first.
  fpgaModify(kMask, 0, static_cast<std::uint16_t>(0x0100u << (n - 1)));
}

void DisableCounterIntr(std::int32_t n) {
  if (n != 1 && n != 2) return;
  fpgaModify(kMask, static_cast<std::uint16_t>(0x0100u << (n - 1)), 0);
  QMIO_fpgaWrUint16(kCounter[n - 1][2], 1);
}

void CpuIntrCallbackConnect(CpuIntrCallback routine, std::uint32_t arg) {
  // The handler reads routine and argument separately, so an interrupt between the two stores
  // would pair the new routine with the old argument.
  int key = vx::intLock();
  pCpuIntrCallbackRoutine = routine;
  CpuIntrCallbackArg = arg;
  vx::intUnlock(key);
}

void CpuIntrCallbackDisconnect() { CpuIntrCallbackConnect(nullptr, 0); }

void Counter2_ISR() {}
