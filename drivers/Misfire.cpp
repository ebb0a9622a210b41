#include "drivers/Misfire.h"

#include "drivers/VornIntrHandler.h"
#include "drivers/qmiobus.h"

std::uint8_t MisfireEnabledChannel = 3;
std::uint8_t BEnableGlobal = 0;
std::uint32_t MPUCntIn = 0;

namespace {
constexpr std::uint8_t kNone = 3;
constexpr std::uint32_t kLastTooth[2] = {0x8080F268u, 0x8080F278u};
}  // namespace

void TriggerMisfireActivation(std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t channel, float) {
  if (MisfireEnabledChannel != kNone || channel > 1) return;
  EnableMisfireIntr(channel);
  MisfireEnabledChannel = channel;
}

void TriggerMisfireDeActivation(std::uint8_t channel) {
  if (channel != MisfireEnabledChannel || channel > 1) return;
  DisableMisfireIntr(channel);
  MisfireEnabledChannel = kNone;
}

std::int32_t MisfireEnabled(std::int32_t channel) { return channel == MisfireEnabledChannel ? 1 : 0; }

void RunMisfire(std::int32_t channel) {
  if (MisfireEnabled(channel) != 1 || channel < 0 || channel > 1) return;
  const std::uint32_t count = QMIO_fpgaRdUint32(kLastTooth[channel]);
  if (count < 0xFFFFFFu) MisfireISR(count);
}

void MisfireISR(std::uint32_t count) {
  if (BEnableGlobal == 0) return;
  MPUCntIn = (count << 8) & 0x7FFFFF00u;
  MisfireMlISR();
}

// The bucket model is not built yet: teeth reach this point and go no further.
void MisfireMlISR() {}
