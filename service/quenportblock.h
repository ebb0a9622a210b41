// The code of the QUENPORT device block (blocks/quenportfields.h).
#pragma once

// Registers the block's step and start by type name; true when done.
bool RegisterQuenportBlock();
