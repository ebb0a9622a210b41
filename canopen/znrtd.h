// The code of the remote RTD channel's hardware block (ZN_RTD, blocks/rtdfields.h): node 3's raw
// channel word to a filtered temperature with its range latches and the node's supervision.
#pragma once

// Registers the block's step; true when done.
[[nodiscard]] bool RegisterZnRtdBlock();
