// The board-identity numbers of the operating image (part number, revision, serial number).
#pragma once
#include <cstdint>

std::uint32_t QMGetIdentityPartNumber();
std::uint32_t QMGetIdentityRevision();
std::uint32_t QMGetIdentitySerialNumber();

namespace vx {
// Simulation interface: the numbers the board reports (all 0 at power-up).
void setIdentityNumbers(std::uint32_t partNumber, std::uint32_t revision, std::uint32_t serialNumber);
}  // namespace vx
