// Interface enables on the processor's general-purpose pins.
#pragma once
#include <cstdint>

[[nodiscard]] std::int32_t SetUSBEnable(std::int32_t on);
[[nodiscard]] std::int32_t InitUSBEnable();
