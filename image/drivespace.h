// The board's drive-space query for the controller's disk.
#pragma once
#include <cstdint>

namespace vx {

// Answers 0 when `bytes` more bytes fit on the disk, else 1.
int QMDriveSpaceAvailable(std::uint32_t bytes);

}  // namespace vx
