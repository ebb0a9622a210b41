// Received frames into the CANopen stack: each input opens the test network afresh on one
// emulator and is read as a series of steps, each either a controller buffer into the receive
// callback (with passes, NMT states, identifier changes and timers between) or an answer to a
// remote node's SDO client step.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "tests/canopen/receive_fuzz.h"

namespace {

// Choices from the input; an exhausted input answers 0, which ends the series.
struct Input {
  FuzzedDataProvider data;
  std::uint32_t below(std::size_t n) {
    return data.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(n - 1));
  }
  std::uint32_t any() { return data.ConsumeIntegral<std::uint32_t>(); }
};

vx::Emulator* emulator = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  emulator = new vx::Emulator();  // lives as long as the process; every input runs on it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Input in{FuzzedDataProvider(bytes, size)};
  OpenNetwork n;
  if (!n.open()) __builtin_trap();
  receive_fuzz::RemoteNode node;
  while (in.data.remaining_bytes() > 0) {
    if (in.below(4) == 0) {
      node.step(n.net, in);
      if (!node.textsEnd()) __builtin_trap();
    } else {
      if (!receive_fuzz::frameStep(n, in)) __builtin_trap();
      if (!receive_fuzz::fifosWithinBounds(n)) __builtin_trap();
    }
  }
  if (!receive_fuzz::eventsNamePdos()) __builtin_trap();
  n.close();
  return 0;
}
