/*
 * Keeps the three identity numbers in separate atomics: each is read whole from any thread, but
 * the set is not updated as one.
 */
#include "image/identity_numbers.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> part{0}, revision{0}, serial{0};
}  // namespace

std::uint32_t QMGetIdentityPartNumber() { return part; }
std::uint32_t QMGetIdentityRevision() { return revision; }
std::uint32_t QMGetIdentitySerialNumber() { return serial; }

void vx::setIdentityNumbers(std::uint32_t partNumber, std::uint32_t rev, std::uint32_t serialNumber) {
  part = partNumber;
  revision = rev;
  serial = serialNumber;
}
