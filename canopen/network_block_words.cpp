#include "canopen/network_block_words.h"

#include "data/varlookup.h"

CanNetworkBlockWords CanNetworkBlock = {};

namespace {

std::int32_t ownEnable = 0;
std::int32_t ownInUse[3] = {};

std::int32_t* boolean(const char* name, std::int32_t* fallback, int offset = 0) {
  char type = 'B';
  void* value = nullptr;
  if (get_dbug_address(name, &type, 0, &value, nullptr) != kLookupFound) return fallback;
  return static_cast<std::int32_t*>(value) + offset;
}

}  // namespace

void BindCanNetworkBlockWords() {
  CanNetworkBlock.networkAEnable = boolean("CNFG_CAN1.DRVRS_NTW.CAN_NTW_EN", &ownEnable);
  CanNetworkBlock.inUse[0] = boolean("CNFG_CAN1.DRVRS_NTW.RED_LED", &ownInUse[0], 1);
  CanNetworkBlock.inUse[1] = boolean("CNFG_CAN2.CAN2_NTW1.RED_LED", &ownInUse[1], 1);
  CanNetworkBlock.inUse[2] = boolean("CNFG_CAN3.NETWORK3.RED_LED", &ownInUse[2], 1);
}
