// The code of the MOD_SLAVE and MOD_MAP block types (blocks/slavemapfields.h): at start it lays
// out the four tables and registers each slave port on them; each pass it supervises the ports,
// hands the written items to the application and refreshes the read items.
#pragma once

#include <cstdint>

// The input-register word of a value times its multiplier: rounded half away from zero, held to
// the 32-bit integer range (not-a-number as its lowest value), then cut to its low 16 bits.
std::uint16_t InputRegisterWord(float product);

// Registers the types' code (blocks/deviceblocks.h); false when other code holds it.
bool RegisterSlaveMapBlock();
