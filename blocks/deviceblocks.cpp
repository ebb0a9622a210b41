/*
 * Keeps one slot of step, start and stop code per device type and forwards each block call to the
 * slot its index selects. A start that finds its slot empty sets a flag, which
 * TakeUnregisteredDeviceType later turns into a type name.
 */
#include "blocks/deviceblocks.h"

#include <string_view>

#include "blocks/families.h"

namespace {

// Plain storage without dynamic initialisation: the generated pieces take the catalogue's
// trampolines during static initialisation, and the code may be registered before or after.
constexpr int kMaxDeviceTypes = 64;
DeviceBlockCode registered[kMaxDeviceTypes] = {};
bool missed[kMaxDeviceTypes] = {};

bool inRange(int index) { return index >= 0 && index < kMaxDeviceTypes; }

}  // namespace

DeviceRegistration RegisterDeviceBlock(DeviceType type, const DeviceBlockCode& code) {
  const int index = static_cast<int>(type);
  if (code.step == nullptr) return DeviceRegistration::NoStep;
  DeviceBlockCode& slot = registered[index];
  // A slot is replaced only by the same three pointers; a difference in any one returns Taken and
  // keeps the earlier code.
  if (slot.step != nullptr && (slot.step != code.step || slot.start != code.start || slot.stop != code.stop))
    return DeviceRegistration::Taken;
  slot = code;
  return DeviceRegistration::Done;
}

void ClearDeviceBlocks() {
  for (DeviceBlockCode& c : registered) c = {};
  for (bool& m : missed) m = false;
}

bool isDeviceBlockType(const BlockTypeDef& type) {
  for (const BlockTypeDef& t : deviceTypes())
    if (std::string_view(type.name) == t.name) return true;
  return false;
}

const char* TakeUnregisteredDeviceType() {
  std::span<const BlockTypeDef> family = deviceTypes();
  // The position in the family doubles as the DeviceType number. Each call clears one flag, so
  // with 2 and 7 set, successive calls return entry 2, entry 7, then null.
  for (std::size_t i = 0; i < family.size() && inRange(static_cast<int>(i)); ++i) {
    if (!missed[i]) continue;
    missed[i] = false;
    return family[i].name;
  }
  return nullptr;
}

namespace deviceblocks {

void runStep(int index, const BlockFrame& f) {
  if (inRange(index) && registered[index].step != nullptr) registered[index].step(f);
}

void runStart(int index, const BlockFrame& f) {
  if (!inRange(index)) return;
  const DeviceBlockCode& code = registered[index];
  // A null step marks an empty slot, since registration refuses code without one.
  if (code.step == nullptr) {
    missed[index] = true;
    return;
  }
  if (code.start != nullptr) code.start(f);
}

void runStop(int index, const BlockFrame& f) {
  if (inRange(index) && registered[index].stop != nullptr) registered[index].stop(f);
}

}  // namespace deviceblocks
