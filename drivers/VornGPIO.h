// Interface enables on the processor's general-purpose pins.
#pragma once
#include <cstdint>

std::int32_t SetUSBEnable(std::int32_t on);
std::int32_t InitUSBEnable();
