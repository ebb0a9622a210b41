// The code of the MOD_SLAVE and MOD_MAP block types (blocks/slavemapfields.h): at start it lays
// out the four tables and registers each slave port on them; each pass it supervises the ports,
// hands the written items to the application and refreshes the read items.
#pragma once

// Registers the types' code (blocks/deviceblocks.h); false when other code holds it.
bool RegisterSlaveMapBlock();
