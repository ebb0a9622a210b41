/*
 * Answers the chassis calls from one shared state that the vx::board setters fill. Calls and
 * setters take the same mutex, so a reader never meets a half-written identity or reading. The
 * state is built with its defaults on first use, and a reset puts them back. The backlight can
 * bypass it: with no reading set, its level comes from two FPGA registers.
 */
#include "image/chassiscalls.h"

#include <cstdio>
#include <mutex>

#include "image/fpga.h"

namespace {

constexpr std::uint32_t kBacklightLevel = 0x8080F1F0u;
constexpr std::uint32_t kBacklightFullScale = 0x8080F1F2u;

struct ChassisState {
  vx::board::ChassisIdentity identity;
  float celsius = 35.0f;
  bool readable = true;
  std::optional<float> backlight;
  std::string footprintRevCopy;
};

std::mutex& chassisMutex() {
  static std::mutex m;
  return m;
}
ChassisState& state() {
  static ChassisState s;
  return s;
}

// At most 39 characters and a NUL, as the image writes its texts.
void copyText(char* text, const std::string& value) {
  if (text == nullptr) return;
  std::lock_guard g(chassisMutex());
  std::snprintf(text, kChassisTextBytes, "%s", value.c_str());
}

}  // namespace

std::int32_t QMGetTemperature(float* celsius) {
  std::lock_guard g(chassisMutex());
  if (!state().readable || celsius == nullptr) return -1;
  *celsius = state().celsius;
  return 0;
}

// The argument only binds a reference; copyText reads the characters under the lock.
void QMGetControlSN(char* text) { copyText(text, state().identity.controlSn); }
void QMGetSerialNumber(char* text) { copyText(text, state().identity.cpuSn); }
void QMGetControlPN(char* text) { copyText(text, state().identity.controlPn); }
void QMGetModel(char* text) { copyText(text, state().identity.model); }
void QMGetControlRev(char* text) { copyText(text, state().identity.controlRev); }

std::uint32_t QNVersionGetFootprintPN() {
  std::lock_guard g(chassisMutex());
  return state().identity.footprintPn;
}

const char* QNVersionGetFootprintRevString() {
  std::lock_guard g(chassisMutex());
  // The pointer goes to a separate copy, so setChassisIdentity leaves it intact; the next call
  // here or a reset rewrites it.
  state().footprintRevCopy = state().identity.footprintRev;
  return state().footprintRevCopy.c_str();
}

float QNReadBacklightPercent() {
  {
    // The inner scope releases the lock before the registers are read.
    std::lock_guard g(chassisMutex());
    if (state().backlight) return *state().backlight;
  }
  const std::uint16_t fullScale = vx::fpga::peek(kBacklightFullScale);
  // Avoids dividing by zero; otherwise a level of 300 against 1200 gives 25 percent.
  if (fullScale == 0) return 0.0f;
  return static_cast<float>(vx::fpga::peek(kBacklightLevel)) * 100.0f / static_cast<float>(fullScale);
}

namespace vx::board {

void setChassisIdentity(const ChassisIdentity& identity) {
  std::lock_guard g(chassisMutex());
  state().identity = identity;
}

void setBoardTemperature(float celsius, bool readable) {
  std::lock_guard g(chassisMutex());
  state().celsius = celsius;
  state().readable = readable;
}

void setBacklightReading(std::optional<float> percent) {
  std::lock_guard g(chassisMutex());
  state().backlight = percent;
}

void resetChassisCalls() {
  std::lock_guard g(chassisMutex());
  state() = ChassisState{};
}

}  // namespace vx::board
