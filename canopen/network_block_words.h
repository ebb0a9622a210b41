// The words of the three network blocks that start-up reads and writes: network A's enable and
// each block's in-use flag (the hidden boolean right after its RED_LED output). They are found by
// name in the application; an application without the network sheets gets private words.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"

struct CanNetworkBlockWords {
  std::int32_t* networkAEnable;  // CNFG_CAN1 DRVRS_NTW.CAN_NTW_EN
  std::int32_t* inUse[3];        // DRVRS_NTW, CAN2_NTW1, NETWORK3
};
extern CanNetworkBlockWords CanNetworkBlock;
void BindCanNetworkBlockWords();
// The names it binds.
extern const WordTable kCanNetworkBlockWords;
