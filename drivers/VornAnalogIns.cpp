/*
 * Reads the analog inputs and the supply monitor, switches loop power, reports fault bits from the
 * FPGA status word and sets the backlight. Inputs, loop power and backlight are plain FPGA
 * registers, while the supply rails come from an AD7927 transfer. InitVornAnalogInsFpga holds the
 * converter control at 0 while it sends three serial words, then writes 3. The rail readings share
 * last3v3, so rail 3 has to be read before rail 6.
 */
#include "drivers/VornAnalogIns.h"

#include "drivers/VornHwDepend.h"
#include "drivers/qmiobus.h"
#include "image/board.h"
#include "image/chips.h"

namespace {

constexpr std::uint32_t kAnalogIn = 0x8080F100u;
constexpr std::uint32_t kLoopPower = 0x8080F120u;
constexpr std::uint32_t kConverterControl = 0x8080F044u;
constexpr std::uint32_t kSerialCommand = 0x8080F080u;
constexpr std::uint32_t kSetup[4] = {0x8080F082u, 0x8080F084u, 0x8080F086u, 0x8080F088u};
constexpr std::uint32_t kSerialData = 0x8080F08Au;
constexpr std::uint32_t kBacklight = 0x8080F1F0u;
constexpr std::uint32_t kBacklightFullScale = 0x8080F1F2u;
constexpr int kTransferPolls = 10000;

// Volts from the latest reading of rail 3. It is 0 until that rail is read, which shifts any
// earlier result for rail 6.
float last3v3 = 0.0f;

// Starts a serial transfer and polls the command register for bit 4. After 10000 polls it prints
// the message and returns like a success, so the caller's sequence goes on.
void transfer(const char* failure) {
  QMIO_fpgaWrUint16(kSerialCommand, 5);
  for (int i = 0; i < kTransferPolls; ++i)
    if (QMIO_fpgaRdUint16(kSerialCommand) & 0x10u) return;
  vx::printf("%s", failure);
}

}  // namespace

float ReadVornAnalogIn(std::uint32_t n, std::int32_t* fault) {
  if (n > 7) {
    if (fault) *fault = 1;
    vx::printf("Unknown Analog Input Channel\n");
    return 0.0f;
  }
  if (fault) *fault = 0;
  // The count is signed: 0 gives 12.495655, and about -30028 gives 0.
  auto raw = static_cast<std::int16_t>(QMIO_fpgaRdUint16(kAnalogIn + 4u * n));
  return static_cast<float>(raw) * 0.000416127f + 12.495655f;
}

void SetVornAnalogInsLoopPower(std::uint32_t n, std::int32_t mode) {
  if (n > 7) return;
  auto bit = static_cast<std::uint16_t>(1u << n);
  fpgaModify(kLoopPower, bit, mode == 2 ? bit : 0);
}

std::int32_t GetFpgaAdcFault() {
  bool bit2 = QMIO_fpgaRdUint16(kFpgaStatus) & 0x4u;
  bool bit3 = QMIO_fpgaRdUint16(kFpgaStatus) & 0x8u;
  return bit2 || bit3 ? 1 : 0;
}

std::int32_t GetBacklightFault() { return (QMIO_fpgaRdUint16(kFpgaStatus) >> 4) & 1; }

void SetVornDisplayBrightness(std::int32_t percent) {
  if (percent > 100) percent = 100;
  std::uint16_t level = 0;
  // 50 percent gives 3200 of the 6400 full scale; a negative percent leaves the level at 0.
  if (percent >= 0) level = static_cast<std::uint16_t>(static_cast<float>(percent) * 6400.0f * 0.01f);
  QMIO_fpgaWrUint16(kBacklight, level);
}

void InitVornBackLight() {
  QMIO_fpgaWrUint16(kBacklight, 0);
  QMIO_fpgaWrUint16(kBacklightFullScale, 6400);
}

std::int32_t InitVornPSMon() {
  QMIO_fpgaWrUint16(kBacklight, 6400);
  return 0;
}

std::int32_t ReadVornPSMon(std::uint32_t n, float* value) {
  // Bits 10 to 12 carry n + 1 modulo 8: rail 0 sends 0x8730 and rail 7 sends 0x8330. The same
  // variable is decoded after the transfer.
  std::uint16_t word = static_cast<std::uint16_t>(0x8330u | (((n + 1) % 8) << 10));
  // A failed transfer is decoded all the same: a dead monitor then shows as a wrong rail, where a
  // kept last value would show it as a healthy one for good.
  if (vx::AD7927_Read(&word, value) != 0) vx::logMsg("Port expander SPI error\n");
  float u = static_cast<float>(word & 0x0FFFu) / 4095.0f;
  float volts = 0.0f;
  switch (n) {
    case 0:
    case 1:
    case 2: volts = u * 2.5f; break;
    case 3:
      volts = 2.0f * u * 2.5f;
      last3v3 = volts;
      break;
    case 4: volts = u * 2.333f * 2.5f; break;
    case 5: volts = u * 7.665f * 2.5f; break;
    // The rail 3 share is subtracted, so the result can be negative: u = 0.6 with last3v3 = 3.3
    // gives 12.75 - 24.75 = -12 V.
    case 6: volts = (u * 8.5f) * 2.5f - 7.5f * last3v3; break;
    case 7: volts = u * 10.979f * 2.5f; break;
    default: break;
  }
  if (value) *value = volts;
  return 0;
}

void InitVornAnalogInsFpga(std::int32_t rate) {
  QMIO_fpgaWrUint16(kConverterControl, 0);
  QMIO_fpgaWrUint16(kSetup[0], 3);
  QMIO_fpgaWrUint16(kSetup[1], 1);
  QMIO_fpgaWrUint16(kSetup[2], 0x1800);
  QMIO_fpgaWrUint16(kSetup[3], 0x60);
  QMIO_fpgaWrUint16(kSerialData, 0x5848);
  transfer("Spif bit error1.\n");
  QMIO_fpgaWrUint16(kSetup[3], 0x50);
  QMIO_fpgaWrUint16(kSerialData, static_cast<std::uint16_t>(rate & 0xFFFF));
  transfer("Spif bit error1.\n");
  QMIO_fpgaWrUint16(kSetup[2], 0x1800);
  QMIO_fpgaWrUint16(kSetup[3], 0x60);
  QMIO_fpgaWrUint16(kSerialData, 0x1C0C);
  transfer("Spif bit error2.\n");
  QMIO_fpgaWrUint16(kSerialCommand, 0x104);
  QMIO_fpgaWrUint16(kConverterControl, 3);
}

// Writes 0 and then 3 to the converter control; the result is 0 whatever the converter does.
std::int32_t GetDataRate() {
  QMIO_fpgaWrUint16(kConverterControl, 0);
  QMIO_fpgaWrUint16(kConverterControl, 3);
  return 0;
}

void ResetFpgaAdcSpi() { QMIO_fpgaWrUint16(kConverterControl, 0); }
