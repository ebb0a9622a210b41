// The LED port expander of the front panel (ports 8: initialisation blink, 9: tripped).
#pragma once
#include <cstdint>

// Lights the LED of `port` when `on` is 1 (its port driven low), darkens it otherwise. A port
// outside 0..127 is refused. Returns 0; a failed bus write is logged.
std::int32_t SetVornGPIOExpLeds(std::int32_t port, std::int32_t on);
