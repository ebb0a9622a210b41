// Engine-speed mode of speed inputs 0 and 1: group periods captured at interrupt level into a
// ring per channel, single-group or averaged speed, learned tooth-error corrections, stopped-wheel
// detection and the pickup's open-wire converter. A channel outside 0 and 1 is refused.
#pragma once
#include <cstdint>

inline constexpr int kEngGroups = 50;
struct EngSpeedGroup {
  std::uint32_t Period;  // 64 MHz counts over the group; 0xFFFFFFFF = empty
  std::int32_t Teeth;
  std::int32_t Correction;
};
struct EngSpeedData {
  std::int32_t GroupCount;
  std::int32_t AverageGroups;
  std::int32_t TeethPerCycle;
  std::int32_t TeethPerGroup;
  std::int32_t ExtraTeethGroups;
  std::int32_t NewSpeed;
  std::int32_t LastInterval;
  std::int32_t CallsSinceNew;
  std::int32_t WriteIndex;
  std::int32_t TimeoutCalls;
  EngSpeedGroup groups[kEngGroups + 1];  // position 50 takes the first capture after set-up
};
extern EngSpeedData stEngSpeedData[2];
extern std::uint32_t OpenWireRawData[2];
extern std::uint32_t LastProbeType[2];

// Refused (nothing changes) for a bad channel, and for zero groups or time-out divisor.
void InitSpeedInput(std::int32_t channel, std::int32_t factor1, std::int32_t factor2, std::int32_t probeType,
                    std::int32_t groups, std::int32_t average, std::int32_t timeoutDivisor, std::int32_t spread);
void ReadSpeed(std::int32_t channel);
[[nodiscard]] std::int32_t IsSpeedNew(std::int32_t channel);
float ReadSpeedInput(std::int32_t channel);
void AdaptiveAlgorythmUpdate(std::int32_t channel, float gain);
float ReadRawSpeed(std::int32_t channel);
float ReadVornEngSpeedPhase(float speed);
void ReadOpenWireIn(std::int32_t channel);
[[nodiscard]] std::uint32_t CheckOpenWire(std::uint32_t previous, float* out, std::int32_t mode, std::int32_t probeType,
                            std::int32_t channel);
void InitPPWA(std::int32_t channel, std::uint16_t a, std::uint16_t b, std::uint16_t teeth);
void UpdateTPUCount(std::uint16_t teeth, std::int32_t channel);
float ReadDerivativeInput();
