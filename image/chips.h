// The chip drivers and board-support calls of the operating image that the controller's I/O
// drivers use: the two serial-bus converters, the LED port expander, the processor's
// general-purpose pins, the CPU LEDs, the calibration flash and the system log.
#pragma once
#include <cstdint>

namespace vx {

// Power-supply monitor converter: exchanges the 16-bit word in place (control word in, result
// out); 0 on success. The result belongs to the channel the previous exchange selected.
int AD7927_Read(std::uint16_t* word, void* arg);
// Voltage monitor of speed input `device` (0 or 1): command in, result out; 0 on success.
int ADT1018_Read(std::uint32_t device, std::uint16_t* word);
// LED port expander: one 16-bit write command; 0 on success.
int MAX7317_Write(const std::uint16_t* buffer, std::uint16_t command);
void sysGpioValSet(int pin, int value);
int QMRunLed(int on);
int QMFaultLed(int on);
// The board's calibration block in flash; 0 when the whole block was read or written.
int QMReadCalibrationData(void* buffer, int bytes);
int QMWriteCalibrationData(const void* buffer, int bytes);
// The system log (deferred console output on the controller; image/syslog.h keeps its lines).
int logMsg(const char* text);

}  // namespace vx
