// The code of the remote discrete input's hardware block (ZN_BIN, blocks/znbinfields.h): one bit
// of node 4's input word, off while the node is lost.
#pragma once

// Registers the block's step; true when done.
[[nodiscard]] bool RegisterZnBinBlock();
