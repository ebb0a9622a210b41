#include "canopen/remoterelays.h"

#include "blocks/boutfields.h"
#include "blocks/deviceblocks.h"
#include "canopen/networkb.h"
#include "data/iolock.h"

namespace {

constexpr int kRelayNode = 4;  // node 5

// Until a relay's block starts, its command reads from here: off.
const BoolWord kOff = 0;
const BoolWord* display[kRemoteRelays] = {&kOff, &kOff, &kOff, &kOff, &kOff, &kOff, &kOff, &kOff,
                                          &kOff, &kOff, &kOff, &kOff, &kOff, &kOff, &kOff, &kOff};

int relayOf(const BlockFrame& f) {
  const std::int32_t chan = f[bout::kChannel];
  return chan >= 1 && chan <= kRemoteRelays ? chan - 1 : -1;
}

// The command is written once, with its final value: the 20 ms task may read it in the middle of
// this pass and must never see an unlocked command while the outputs are locked.
void step(const BlockFrame& f) {
  f[bout::kDisplay] = Query_IOLOCK() != 0 ? 0 : f[bout::kIn];
  f[bout::kReadbackOff] = f[bout::kRawReadback] == 0 ? 1 : 0;
}

// The output task reads the block's command, and the unpacking writes the relay's readback into
// the block's own word.
void start(const BlockFrame& f) {
  const int k = relayOf(f);
  if (k < 0) return;
  display[k] = &f[bout::kDisplay];
  _netb_nodes[kRelayNode].channel[k] = &f[bout::kRawReadback];
}

}  // namespace

std::uint16_t RemoteRelayWord() {
  std::uint16_t word = 0;
  for (int k = 0; k < kRemoteRelays; ++k)
    if ((*display[k] & 1) != 0) word = static_cast<std::uint16_t>(word | 1u << k);
  return word;
}

bool RegisterRemoteRelayBlock() {
  return RegisterDeviceBlock(DeviceType::BOUT, DeviceBlockCode{.step = step, .start = start}) ==
         DeviceRegistration::Done;
}
