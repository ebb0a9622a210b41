// Block types whose code lives above blocks/: the hardware blocks of the controller's channels
// (drivers/), the CAN protocol blocks (canopen/), the Modbus and service blocks (modbus/,
// service/). The catalogue lists their fields like any other type's, so the generator lays them
// out and wires them, and points their step and start at this registry. The folder that owns the
// code registers it by type name once, before the first start (from the function the program or
// the application calls first: _app_install_layers). blocks/ never includes that folder. It
// names the type by its handle, so a type the catalogue lacks does not compile.
//
// A block whose type has no code runs as nothing; block start-up reports the type by name and
// fails, so such an application never runs a frame.
#pragma once
#include <cstdint>

#include "blocks/catalogue.h"

struct DeviceBlockCode {
  BlockStep step = nullptr;   // required
  BlockStep start = nullptr;  // the block's start state and tasks; null when it has none
  BlockStep stop = nullptr;   // at the application's stop: what start left running
};

// The device types whose code a folder registers, each at its place in the device family
// (blocks/devicetypes.cpp checks the places while compiling). The port blocks TCP_P, UDP_P and
// SIO_PORT have no code to register.
enum class DeviceType : std::int8_t {
  BI_VORN = 0,
  TSS_VORN = 1,
  DLOG = 2,
  ACT_VORN = 3,
  AO_VORN = 4,
  AI_VORN = 5,
  BO_VORN = 6,
  RTC = 7,
  KEYPAD_TARN = 8,
  CHASS_STATUS = 9,
  MOD_SLAVE = 10,
  QUENPORT = 11,
  MOD_MAP = 12,
  TCP_LINK = 16,
  ENET_IPS = 17,
  RX_PDO = 18,
  RX_PDO_OBJ = 19,
  TX_PDO = 20,
  CAN_DRVR = 21,
  ZN_RTD = 22,
  CANOPEN_NTW = 23,
  RXC_PDO = 24,
  RXC_PDO_OBJ = 25,
  ZN_AI = 26,
  ZN_AO = 27,
  ZN_NODE = 28,
  ZN_BIN = 29,
  BOUT = 30,
  RX4_SDO = 31,
  CAN_PORT = 32,
};

enum class DeviceRegistration : std::int8_t {
  Done = 0,
  NoStep = -2,  // the code has no step
  Taken = -3,   // other code is registered for the type already
};

// Registering the same code again is Done (start-up installs at every start).
DeviceRegistration RegisterDeviceBlock(DeviceType type, const DeviceBlockCode& code);
// Forgets every registration.
void ClearDeviceBlocks();

// True for a type whose step and start are this registry's.
bool isDeviceBlockType(const BlockTypeDef& type);

// The next device type whose block start ran with no code registered since it was last taken,
// or null: block start-up reports each and fails.
const char* TakeUnregisteredDeviceType();

// The step, start and stop the catalogue gives a device type.
namespace deviceblocks {
void runStep(int index, const BlockFrame& f);
void runStart(int index, const BlockFrame& f);
void runStop(int index, const BlockFrame& f);
template <DeviceType T>
void step(const BlockFrame& f) {
  runStep(static_cast<int>(T), f);
}
template <DeviceType T>
void start(const BlockFrame& f) {
  runStart(static_cast<int>(T), f);
}
template <DeviceType T>
void stop(const BlockFrame& f) {
  runStop(static_cast<int>(T), f);
}
}  // namespace deviceblocks
