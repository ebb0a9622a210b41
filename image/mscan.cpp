// The MSCAN driver calls on the simulated buses.
#include "image/mscan.h"

#include "image/canbus_core.h"
#include "image/kernel.h"

namespace {

using vx::can::core::Controller;

// Holds the interrupt lock for one scope, so each return path below gives it back. The member
// initialiser takes the lock before the body calls syncWithEmulator, so controller fields are
// touched only after both. Copying is deleted because a copy would unlock the same key a second
// time.
class Lock {
 public:
  Lock() : key_(vx::intLock()) { vx::can::core::syncWithEmulator(); }
  ~Lock() { vx::intUnlock(key_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int key_;
};

bool valid(std::int32_t id) { return id >= 0 && id < kMscanControllers; }

std::int32_t setInterrupt(std::int32_t id, bool enabled) {
  if (!valid(id)) return -1;
  Lock lock;
  vx::can::core::controller(id).interruptEnabled = enabled;
  return 0;
}

// The controller is taken from the object, not from the letter in the caller's name: MSCANAConnect
// given MSCANBInterrupt connects controller 1.
std::int32_t setConnected(MsCanInterrupt* object, bool connected) {
  if (object == nullptr || !valid(object->controller)) return -1;
  Lock lock;
  vx::can::core::controller(object->controller).connected = connected;
  return 0;
}

}  // namespace

std::int32_t MSCANInit(std::int32_t controllers, MscanParameterBlock* blocks) {
  if (controllers < 0 || controllers > kMscanControllers || (controllers > 0 && blocks == nullptr)) return -1;
  Lock lock;
  // Runs over all four controllers, not just the given count: with controllers = 2, closed
  // controllers 2 and 3 lose their block and cannot open without bringing one. The blocks are kept
  // by pointer, so the array must outlive their use.
  for (int id = 0; id < kMscanControllers; ++id) {
    Controller& c = vx::can::core::controller(id);
    // An open controller keeps the block it is running with.
    if (c.open) continue;
    c.block = id < controllers ? &blocks[id] : nullptr;
  }
  return 0;
}

std::int32_t MSCANOpenController(std::int32_t controller, std::int32_t, MscanParameterBlock* block) {
  if (!valid(controller)) return -1;
  Lock lock;
  Controller& c = vx::can::core::controller(controller);
  if (c.open) return -1;
  // A block given here replaces the one from MSCANInit; null falls back to that one, and with
  // neither the open fails. The mode argument is ignored.
  if (block != nullptr) c.block = block;
  if (c.block == nullptr) return -1;
  c.open = true;
  // A frame left on the wire by an earlier close keeps its buffer until its end frees it; what
  // this open loads goes into the others.
  for (int i = 0; i < 3; ++i)
    if (i != c.onBus) c.hwFull[i] = false;
  c.block->state = 1;
  return controller;
}

// The block pointer survives the close, so the controller can be opened again with a null block.
std::int32_t MSCANCloseController(std::int32_t controller) {
  if (!valid(controller)) return -1;
  Lock lock;
  Controller& c = vx::can::core::controller(controller);
  if (!c.open) return -1;
  c.open = false;
  if (c.block) c.block->state = 0;
  // A frame already on the wire finishes; the others are dropped with the controller.
  for (int i = 0; i < 3; ++i)
    if (i != c.onBus) c.hwFull[i] = false;
  return 0;
}

void MSCANShutdown() {
  // The -1 from a controller that is not open is ignored, so the loop reaches all four.
  for (int id = 0; id < kMscanControllers; ++id) MSCANCloseController(id);
}

std::int32_t MSCANTxRequest(std::int32_t controller, const std::uint8_t* buffer) {
  if (!valid(controller) || buffer == nullptr) return -1;
  Lock lock;
  Controller& c = vx::can::core::controller(controller);
  if (!c.open || c.block == nullptr || c.block->onTxPush == nullptr) return -1;
  // The frame goes to the push callback first, and only then are free buffers loaded, so it does
  // not overtake frames already queued. The callback runs with the interrupt lock held.
  c.block->onTxPush(controller, buffer);
  vx::can::core::loadFreeBuffers(controller);
  vx::can::core::kick(controller);
  return 0;
}

// The id argument alone selects the controller in these eight calls; the letter is not checked
// against it.
std::int32_t MSCANAintEnable(std::int32_t controller) { return setInterrupt(controller, true); }
std::int32_t MSCANBintEnable(std::int32_t controller) { return setInterrupt(controller, true); }
std::int32_t MSCANCintEnable(std::int32_t controller) { return setInterrupt(controller, true); }
std::int32_t MSCANDintEnable(std::int32_t controller) { return setInterrupt(controller, true); }
std::int32_t MSCANAintDisable(std::int32_t controller) { return setInterrupt(controller, false); }
std::int32_t MSCANBintDisable(std::int32_t controller) { return setInterrupt(controller, false); }
std::int32_t MSCANCintDisable(std::int32_t controller) { return setInterrupt(controller, false); }
std::int32_t MSCANDintDisable(std::int32_t controller) { return setInterrupt(controller, false); }

MsCanInterrupt MSCANAInterrupt{0}, MSCANBInterrupt{1}, MSCANCInterrupt{2};
std::int32_t MSCANAConnect(MsCanInterrupt* object) { return setConnected(object, true); }
std::int32_t MSCANBConnect(MsCanInterrupt* object) { return setConnected(object, true); }
std::int32_t MSCANCConnect(MsCanInterrupt* object) { return setConnected(object, true); }
std::int32_t MSCANADisconnect(MsCanInterrupt* object) { return setConnected(object, false); }
std::int32_t MSCANBDisconnect(MsCanInterrupt* object) { return setConnected(object, false); }
std::int32_t MSCANCDisconnect(MsCanInterrupt* object) { return setConnected(object, false); }

std::uint8_t MSCANRegisterRead8(std::uint32_t address) {
  for (int id = 0; id < kMscanControllers; ++id) {
    // Each block answers for 0x40 bytes, which leaves gaps: 0x80001340 lies past block 0 and
    // before block 1 at 0x80001380, so it reads 0. 0x8000238C is offset 12 of block 3 and gives
    // its transmitter flags.
    if (address < kMscanRegisterBase[id] || address >= kMscanRegisterBase[id] + 0x40) continue;
    Lock lock;
    std::uint32_t offset = address - kMscanRegisterBase[id];
    if (offset == kMscanReceiverFlags) return vx::can::core::controller(id).receiverFlags;
    if (offset == kMscanTransmitterFlags) return vx::can::core::transmitterFlags(id);
    return 0;
  }
  return 0;
}
