#include "vornbox/drx_sim.h"

#include <cstdio>
#include <string>

#include "data/wordbindings.h"

namespace {

constexpr int kBus = 0;  // network A

template <typename T>
const T* find(const std::string& name, char type) {
  return static_cast<const T*>(FindWord(name.c_str(), type, WordLookup::FullName));
}

}  // namespace

void SimulatedDrxs::attachUsed() {
  for (int i = 0; i < kDrxCount; ++i) {
    if (nodes_[i]) continue;
    const std::string sheet = "DRX" + std::to_string(11 + i);
    const BoolWord* used = find<BoolWord>("CNFG_DRX." + sheet + "_USED.B_NAME", kTypeBool);
    const std::int32_t* node = find<std::int32_t>(sheet + ".CAN_DRVR.NODE_ID", kTypeInt);
    if (used == nullptr || node == nullptr || *used != 1 || *node < 1 || *node > 127) continue;
    nodes_[i] = std::make_unique<sim::DrxNode>(kBus, static_cast<std::uint8_t>(*node));
    nodes_[i]->setIdentity(0x0000029C, 0x00D12E00, 0x00010000, static_cast<std::uint32_t>(1000 + i));
    nodes_[i]->start();
    std::printf("vornbox: simulated %s attached to CAN network A (bus 0) as node %d\n", sheet.c_str(), *node);
    std::fflush(stdout);
  }
}
