// The set-up of network A, run by the network's supervision each time it opens the network (always
// while it is closed): the record's port, tick, bit rate and node id; the own SDO server, the four
// servo controllers' and the five actuator units' client SDOs and PDOs with their COB-IDs, each
// mirrored into the variable the sheets display; the identifier table rebuilt and sorted.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"

// The sheet words it reads and writes, bound by name (LayerStage::BindWords); a word the
// application lacks stays on a private word of this file.
[[nodiscard]] std::int32_t BindNetworkASetupWords();
// The names it binds.
WordTable NetworkASetupWords();

void CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset();

inline constexpr int kIdTableEntriesA = 100;
