// The platform's message log (QMLogPMMsg): the lines the module hands to the platform. The
// emulator keeps the latest lines for whoever looks (tests, the host program).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

std::int32_t QMLogPMMsg(const char* text);

namespace vx {

inline constexpr std::size_t kPlatformLogLines = 256;
// The latest lines, oldest first.
std::vector<std::string> platformMessageLog();
void clearPlatformMessageLog();

}  // namespace vx
