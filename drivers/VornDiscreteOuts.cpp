/*
 * Switches single relays through their bits in one shared register, adding the 0x4000 mark to each
 * write.
 */
#include "drivers/VornDiscreteOuts.h"

#include "drivers/qmiobus.h"

namespace {
constexpr std::uint32_t kRelays = 0x8080F150u;
constexpr std::uint16_t kWriteMark = 0x4000u;
}  // namespace

// Only the value 1 sets the relay's bit.
void WriteBooleanOutput(std::int32_t n, std::int32_t value) {
  if (n < 0 || n > 7) return;
  auto bit = static_cast<std::uint16_t>(1u << n);
  fpgaModify(kRelays, bit, static_cast<std::uint16_t>((value == 1 ? bit : 0) | kWriteMark));
}

void InitBooleanOutput(std::int32_t n) { WriteBooleanOutput(n, 0); }
