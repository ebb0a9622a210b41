// The code of the MOD_SLAVE block type (blocks/slavemapfields.h): at start it lays out the four
// tables and registers the slave port on them; each pass it supervises the port, hands the
// written items to the application and refreshes the read items.
#pragma once

// Registers the type's code (blocks/deviceblocks.h); false when other code holds it.
bool RegisterSlaveMapBlock();
