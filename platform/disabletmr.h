// The interrupt-locked section of the runtime: what runs between disableTMR and restoreTMR cannot
// interleave with the 5 ms clock-interrupt hook.
#pragma once
#include <cstdint>

void disableTMR(std::uint32_t* level);
void restoreTMR(std::uint32_t level);
