// Misfire detection on speed input 0 or 1 in engine-speed mode: activation, the interrupt-level
// entry of each tooth, and the task-side update.
#pragma once
#include <cstdint>

extern std::uint8_t MisfireEnabledChannel;  // 0 or 1, 3 for none
extern std::uint8_t BEnableGlobal;
extern std::uint32_t MPUCntIn;

void TriggerMisfireActivation(std::uint16_t teeth, std::uint16_t cylinders, std::uint8_t tag, std::uint8_t channel,
                              float clockHz);
void TriggerMisfireDeActivation(std::uint8_t channel);
[[nodiscard]] std::int32_t MisfireEnabled(std::int32_t channel);
void RunMisfire(std::int32_t channel);
// Takes one tooth period in clock counts; one above 0x7FFFFF counts is dropped.
void MisfireISR(std::uint32_t count);
// Sets the model up for `teeth` per engine cycle and `cylinders` (1 .. 20, at most half the teeth)
// buckets per cycle; refused (nothing changes) outside those ranges.
void MisfireInit(std::int32_t teeth, std::uint32_t cylinders, std::uint8_t flag, float clockHz);
// Runs the per-bucket part on the buckets completed since the last call. Returns 1 when it ran.
[[nodiscard]] std::uint32_t MisfireUpdate(float* out, std::uint32_t, std::uint32_t, std::uint8_t calculate, std::uint8_t enable,
                            std::uint8_t channel);
// The per-tooth part of the model (interrupt level).
void MisfireMlISR();
