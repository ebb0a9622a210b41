// Block types whose code lives above blocks/: the hardware blocks of the controller's channels
// (drivers/), the CAN protocol blocks (canopen/), the Modbus and service blocks (modbus/,
// service/). The catalogue lists their fields like any other type's, so the generator lays them
// out and wires them, and points their step and start at this registry. The folder that owns the
// code registers it by type name once, before the first start (from the function the program or
// the application calls first: _app_install_layers). blocks/ never includes that folder.
//
// A block whose type has no code runs as nothing; block start-up reports the type by name and
// fails, so such an application never runs a frame.
#pragma once
#include <cstdint>
#include <string_view>

#include "blocks/catalogue.h"

struct DeviceBlockCode {
  BlockStep step = nullptr;   // required
  BlockStep start = nullptr;  // the block's start state and tasks; null when it has none
  BlockStep stop = nullptr;   // at the application's stop: what start left running
};

enum class DeviceRegistration : std::int8_t {
  Done = 0,
  UnknownType = -1,  // no device type of that name in the catalogue
  NoStep = -2,       // the code has no step
  Taken = -3,        // other code is registered for the type already
};

// Registering the same code again is Done (start-up installs at every start).
DeviceRegistration RegisterDeviceBlock(std::string_view type, const DeviceBlockCode& code);
// Forgets every registration.
void ClearDeviceBlocks();

// True for a type whose step and start are this registry's.
bool isDeviceBlockType(const BlockTypeDef& type);

// The next device type whose block start ran with no code registered since it was last taken,
// or null: block start-up reports each and fails.
const char* TakeUnregisteredDeviceType();

// The step and start the catalogue gives the device type at position N of its family.
namespace deviceblocks {
void runStep(int index, const BlockFrame& f);
void runStart(int index, const BlockFrame& f);
void runStop(int index, const BlockFrame& f);
template <int N>
void step(const BlockFrame& f) {
  runStep(N, f);
}
template <int N>
void start(const BlockFrame& f) {
  runStart(N, f);
}
template <int N>
void stop(const BlockFrame& f) {
  runStop(N, f);
}
}  // namespace deviceblocks
