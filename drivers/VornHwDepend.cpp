/*
 * Turns board controls into masked FPGA register changes, where fpgaModify takes the bits to clear
 * and then the bits to set. The lock calls also keep IoLock and _SYS_INFO_C_PWD in step with the
 * output-enable bit, so the lock should change through them and not by a direct register write.
 */
#include "drivers/VornHwDepend.h"

#include "drivers/VornGPIOExp.h"
#include "drivers/qmiobus.h"
#include "executive/masterclock.h"
#include "image/chips.h"

std::uint8_t IoLock = 1;

void io_lock(std::uint32_t mode) {
  if (mode == kIoLockRelease) {
    IoLock = 0;
    fpgaModify(kFpgaControl, 0x8000, 0x8000);
  } else {
    IoLock = 1;
    fpgaModify(kFpgaControl, 0x8000, 0);
  }
}

void QMIO_AssertIOLock() {
  _SYS_INFO_C_PWD = 1;
  io_lock(kIoLockAssert);
}

void QMIO_UnAssertIOLock() {
  _SYS_INFO_C_PWD = 0;
  io_lock(kIoLockRelease);
}

void Assert_IOLOCK() {
  // Asserting through here depends on _SYS_INFO_LOCK_PER being 1; the release below has no such
  // condition.
  if (_SYS_INFO_LOCK_PER != 1) return;
  _SYS_INFO_C_PWD = 1;
  QMIO_AssertIOLock();
}

void UnAssert_IOLOCK() { QMIO_UnAssertIOLock(); }

std::int32_t ReadVornEstop() { return QMIO_fpgaRdUint16(kFpgaStatus) & 0x1u; }

void SetVornEstop(std::int32_t on) { fpgaModify(kFpgaControl, 0x1000, on == 1 ? 0x1000 : 0); }

void ResetVornEstop(std::int32_t on) { fpgaModify(kFpgaControl, 0x0800, on == 1 ? 0x0800 : 0); }

void WatchdogDisable() { fpgaModify(kFpgaWatchdog, 0x0001, 0); }

void WatchdogEnable() {
  // Clearing first gives the enable bit a 0-to-1 step even if it was already set.
  WatchdogDisable();
  fpgaModify(kFpgaWatchdog, 0, 0x0001);
}

std::int32_t ReadVornDBugLED(std::int32_t n) {
  // LED n is bit n - 1, so 15 ends at bit 14; bit 15 belongs to UseAllTPs.
  if (n < 1 || n > 15) return 0;
  return (QMIO_fpgaRdUint16(kFpgaDebugLeds) >> (n - 1)) & 1u;
}

void DriveVornDBugLED(std::int32_t n, std::int32_t on) {
  if (n < 1 || n > 15) return;
  auto bit = static_cast<std::uint16_t>(1u << (n - 1));
  fpgaModify(kFpgaDebugLeds, bit, on == 1 ? bit : 0);
}

void ToggleVornDBugLED(std::int32_t n) { DriveVornDBugLED(n, 1 - ReadVornDBugLED(n)); }

void UseAllTPs(std::int32_t on) { fpgaModify(kFpgaDebugLeds, 0x8000, on == 1 ? 0x8000 : 0); }

std::int32_t DriveVornGreenLED(std::int32_t on) { return vx::QMRunLed(on); }

std::int32_t DriveVornRedLED(std::int32_t on) { return vx::QMFaultLed(on); }

void Vorn_application_stop_tasks() { SetVornGPIOExpLeds(8, 0); }
