// Models of the board's plain inputs and outputs: analog inputs, status bits, discrete-input
// snapshots, relay contacts, keys and the analog-input converter's serial interface.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/fpga.h"
#include "image/kernel_core.h"

namespace vx::board {
namespace {

constexpr std::uint32_t kAnalogIn = 0x8080F100u;
constexpr std::uint32_t kSerialCommand = 0x8080F080u;
constexpr std::uint16_t kTransferDone = 0x0010u;
constexpr std::uint32_t kRelays = 0x8080F150u;
constexpr std::uint32_t kInputsHigh = 0x8080F164u;
constexpr std::uint32_t kInputsLow = 0x8080F166u;
// (high word, low word) of the snapshots 4, 3, 2 and 1 ms ago.
constexpr std::uint32_t kSnapshots[4][2] = {
    {0x8080F154u, 0x8080F156u}, {0x8080F158u, 0x8080F15Au}, {0x8080F15Cu, 0x8080F15Eu}, {0x8080F160u, 0x8080F162u}};

bool serialStuck = false;
std::uint8_t weldedRelays = 0;
std::uint8_t brokenCoils = 0;
// The contacts as they stand, and per relay the time a contact takes to follow its coil. A
// change that is still on its way carries the relay's generation: a coil that changes again
// before the contact moved, or a reset, makes it stale.
std::uint8_t contacts = 0;
std::int64_t contactDelayNs[8] = {};
std::uint32_t contactGeneration[8] = {};
bool contactMoving[8] = {};

void showContacts() { detail::pokeBits(kInputsHigh, 0xFF00u, static_cast<std::uint16_t>(contacts << 8)); }

void setContact(int relay, bool closed) {
  const auto bit = static_cast<std::uint8_t>(1u << relay);
  contacts = static_cast<std::uint8_t>(closed ? contacts | bit : contacts & ~bit);
}

void refreshContacts() {
  std::uint16_t coils = fpga::peek(kRelays) & 0xFFu;
  if (!(detail::outputControl() & detail::kOutputEnable)) coils = 0;
  const auto wanted = static_cast<std::uint8_t>((coils | weldedRelays) & ~brokenCoils & 0xFFu);
  // The drivers write the control word at every pass: mostly nothing moves.
  if (wanted == contacts && std::none_of(std::begin(contactMoving), std::end(contactMoving), [](bool m) { return m; })) {
    showContacts();
    return;
  }
  Kernel* k = kernelOrNull();
  for (int r = 0; r < 8; ++r) {
    const bool want = ((wanted >> r) & 1u) != 0;
    const bool now = ((contacts >> r) & 1u) != 0;
    if (want == now || contactDelayNs[r] <= 0 || k == nullptr) {
      if (contactMoving[r]) ++contactGeneration[r];
      contactMoving[r] = false;
      setContact(r, want);
      continue;
    }
    if (contactMoving[r]) continue;  // already on its way to the only other state
    contactMoving[r] = true;
    const std::uint32_t generation = ++contactGeneration[r];
    k->raiseAt(k->nowNs() + contactDelayNs[r], "relay contact", [r, generation, want] {
      std::lock_guard g(detail::modelMutex());
      if (contactGeneration[r] != generation) return;
      contactMoving[r] = false;
      setContact(r, want);
      showContacts();
    });
  }
  showContacts();
}

void setStatusBit(std::uint16_t bit, bool on) { detail::pokeBits(detail::kStatus, bit, on ? bit : 0); }

}  // namespace

namespace detail {

void ioOnWrite(std::uint32_t address, std::uint16_t value) {
  if (address == kRelays || address == kControl || address == kCpuDisable) refreshContacts();
  if (address == kSerialCommand && value == 5 && !serialStuck)
    fpga::poke(kSerialCommand, static_cast<std::uint16_t>(value | kTransferDone));
}

void resetIo() {
  serialStuck = false;
  weldedRelays = brokenCoils = contacts = 0;
  for (int r = 0; r < 8; ++r) {
    contactDelayNs[r] = 0;
    ++contactGeneration[r];
    contactMoving[r] = false;
  }
}

}  // namespace detail

void setAnalogInMa(int n, double ma) {
  if (n < 0 || n > 7) return;
  long raw = std::clamp(std::lround((ma - 12.495655) / 0.000416127), -32768L, 32767L);
  fpga::poke(kAnalogIn + 4u * static_cast<std::uint32_t>(n), static_cast<std::uint16_t>(raw & 0xFFFF));
}

void setConverterFault(bool bit2, bool bit3) {
  std::lock_guard g(detail::modelMutex());
  setStatusBit(0x4, bit2);
  setStatusBit(0x8, bit3);
}

void setBacklightFault(bool on) {
  std::lock_guard g(detail::modelMutex());
  setStatusBit(0x10, on);
}

void setEstop(bool active) {
  std::lock_guard g(detail::modelMutex());
  setStatusBit(0x1, active);
}

void setAdcSerialStuck(bool stuck) {
  std::lock_guard g(detail::modelMutex());
  serialStuck = stuck;
}

void setInputs(std::uint32_t word) { setInputHistory({word, word, word, word, word}); }

void setInputHistory(const std::array<std::uint32_t, 5>& oldestFirst) {
  std::lock_guard g(detail::modelMutex());
  for (int k = 0; k < 4; ++k) {
    fpga::poke(kSnapshots[k][0], static_cast<std::uint16_t>((oldestFirst[k] >> 16) & 0xFu));
    fpga::poke(kSnapshots[k][1], static_cast<std::uint16_t>(oldestFirst[k] & 0xFFFFu));
  }
  fpga::poke(kInputsLow, static_cast<std::uint16_t>(oldestFirst[4] & 0xFFFFu));
  detail::pokeBits(kInputsHigh, 0x000Fu, static_cast<std::uint16_t>((oldestFirst[4] >> 16) & 0xFu));
}

void setRelayFault(int relay, bool welded, bool brokenCoil) {
  if (relay < 0 || relay > 7) return;
  std::lock_guard g(detail::modelMutex());
  auto bit = static_cast<std::uint8_t>(1u << relay);
  weldedRelays = static_cast<std::uint8_t>(welded ? weldedRelays | bit : weldedRelays & ~bit);
  brokenCoils = static_cast<std::uint8_t>(brokenCoil ? brokenCoils | bit : brokenCoils & ~bit);
  refreshContacts();
}

void setRelayContactDelay(int relay, std::int64_t ns) {
  if (relay < 0 || relay > 7) return;
  std::lock_guard g(detail::modelMutex());
  contactDelayNs[relay] = ns;
}

void setKeyWords(std::uint16_t w0, std::uint16_t w2, std::uint16_t w4) {
  fpga::poke(0x8080F2F0u, w0);
  fpga::poke(0x8080F2F2u, w2);
  fpga::poke(0x8080F2F4u, w4);
}

}  // namespace vx::board
