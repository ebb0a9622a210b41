// What the CAN driver calls and the simulated buses share: the state of the four controllers.
#pragma once
#include <cstdint>

#include "image/mscan.h"

namespace vx::can::core {

struct Controller {
  MscanParameterBlock* block = nullptr;  // from MSCANInit
  bool open = false;
  bool interruptEnabled = false;
  bool connected = false;
  std::uint8_t receiverFlags = 0;
  std::uint8_t hw[3][kMscanBufferBytes] = {};
  bool hwFull[3] = {};
  int onBus = -1;  // the buffer on the bus, -1 none
  std::uint32_t missed = 0;
};

// Every call below runs with the interrupt lock held by the caller.
Controller& controller(int id);
void syncWithEmulator();  // a new emulator starts from power-up
void loadFreeBuffers(int id);  // asks the stack for frames while a hardware buffer is free
void kick(int bus);            // starts the next frame when the bus is idle
std::uint8_t transmitterFlags(int id);

}  // namespace vx::can::core
