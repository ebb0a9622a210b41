// Identity calls of the board and its operating image.
#pragma once
#include <cstdint>

namespace vx {

void QMGetFootprintPartNumber(char* text);  // at most 79 characters and a NUL
void QMGetFootprintVersion(char* text);     // at most 39 characters and a NUL
std::uint32_t QNGetDipSw();
std::uint32_t QNGetLatchedDipSw();
// The controller's target name (its network host name), at most 127 characters and a NUL.
void QMGetTargetName(char* text);

}  // namespace vx
