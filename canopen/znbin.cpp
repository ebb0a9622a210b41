#include "canopen/znbin.h"

#include <cstdint>

#include "blocks/deviceblocks.h"
#include "blocks/znbinfields.h"
#include "canopen/networkb.h"

namespace znbin {
namespace {

constexpr int kInputNode = 3;  // node 4
constexpr std::int32_t kInputs = 16;
// A node that is not active passes its (still empty) word for this many passes after the start.
constexpr std::int32_t kGracePasses = 4;
constexpr std::int32_t kPassCountLimit = 1000;

void step(const BlockFrame& f) {
  const std::int32_t channel = f[kChannel];
  if (channel < 1 || channel > kInputs) return;
  const RemoteNodeWords& node = _netb_nodes[kInputNode];
  const auto word = static_cast<std::uint32_t>(*node.channel[channel - 1]);
  BoolWord input = (word >> (channel - 1)) & 1u ? 1 : 0;

  // A lost node, or one still not active once the start grace is over, reads as all inputs off.
  std::int32_t& passes = f[kPasses];
  if (*node.commLost == 1 || (f[kActive] == 0 && passes > kGracePasses)) input = 0;
  if (passes < kPassCountLimit) ++passes;
  f[kInput] = input;
}

}  // namespace
}  // namespace znbin

bool RegisterZnBinBlock() {
  return RegisterDeviceBlock(DeviceType::ZN_BIN, DeviceBlockCode{.step = znbin::step}) == DeviceRegistration::Done;
}
