// The set-ups of networks B (the five remote I/O nodes) and C (the KB-7 unit), run by their
// network's supervision each time it opens the network (always while it is closed): the record,
// the own SDO server, network B's client SDOs, heartbeat consumers and node PDOs (each node marked
// for a new initialisation), network C's KB-7 receive PDO, and the identifier tables rebuilt and
// sorted.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"

// The sheet words they read and write, bound by name (LayerStage::BindWords); a word the
// application lacks stays on a private word of this file.
[[nodiscard]] std::int32_t BindNetworkBCSetupWords();
extern const WordTable kNetworkBCSetupWords;

void CNFG_CAN2_CAN2_NTW1_2064_InitForCopenReset();
void CNFG_CAN3_NETWORK3_2144_InitForCopenReset();

inline constexpr int kIdTableEntriesB = 25, kIdTableEntriesC = 11;
