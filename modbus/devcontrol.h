// The device controls the Modbus tasks issue, and the device fault they wait on.
#pragma once
#include <cstdint>

#include "modbus/ModbusTransport.h"
#include "platform/qmiodev.h"

enum : std::int32_t {
  kCtlDataBits = 1,     // 1: seven, 2: eight
  kCtlProtocol = 15,    // 1: lines, 2: silence-framed
  kCtlFlush = 16,
  kCtlTimeout = 20,     // receive time-out, ms; 0: none
  kCtlSlaveAddress = 26,
};

// A setting the port refuses is not applied; the task goes on with the settings the port took.
inline void modControl(std::int32_t device, std::int32_t code, std::intptr_t value) {
  static_cast<void>(QMIO_devControl(device, code, value, 0));
  // A flush forgets what came, and a port framed anew has no line of the old framing to read.
  if (code == kCtlFlush || code == kCtlProtocol) asc_forget(device);
}

// The device's fault variable is set (a device that cannot be initialised).
[[nodiscard]] inline bool modDeviceFault(std::int32_t device) {
  if (device < 0 || device >= ndevs) return false;
  const std::int32_t* fault = devtab[device].boolStatus;
  return fault != nullptr && *fault != 0;
}
