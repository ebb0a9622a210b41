// The operating image's chassis calls: board temperature, the identity texts and numbers of the
// control and of the image, and the display backlight's level. The board model answers them;
// tests set what it answers through the setters below.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// 0 with the board temperature (degrees Celsius) stored, else -1 and nothing stored.
std::int32_t QMGetTemperature(float* celsius);
// Decimal texts of the control serial number, the processor board serial number and the control
// part number, NUL-terminated; the buffer holds at least kChassisTextBytes.
void QMGetControlSN(char* text);
void QMGetSerialNumber(char* text);
void QMGetControlPN(char* text);
// The model and control revision texts, at most 39 characters and a NUL.
void QMGetModel(char* text);
void QMGetControlRev(char* text);
std::uint32_t QNVersionGetFootprintPN();
// Valid until the next call or setter.
const char* QNVersionGetFootprintRevString();
// The backlight's level in percent.
float QNReadBacklightPercent();

inline constexpr int kChassisTextBytes = 40;

namespace vx::board {

struct ChassisIdentity {
  std::string controlSn = "1234567";
  std::string cpuSn = "7654321";
  std::string controlPn = "84021";
  std::string model = "RERIZO";  // as a unit of this application answers
  std::string controlRev = "A";
  std::uint32_t footprintPn = 5418;
  std::string footprintRev = "B";
};
void setChassisIdentity(const ChassisIdentity& identity);
// An unreadable sensor makes QMGetTemperature fail.
void setBoardTemperature(float celsius, bool readable = true);
// The level the backlight reports; without one it reports the level the driver last set.
void setBacklightReading(std::optional<float> percent);
// Everything to the defaults above, 35 degrees, the backlight's own level.
void resetChassisCalls();

}  // namespace vx::board
