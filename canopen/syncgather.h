// The SYNC sends of the networks this controller leads, run with the I/O gathers of the 10 ms
// (network A) and 20 ms (networks B and C) groups (LayerStage::Gather10/Gather20).
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "data/wordbindings.h"

inline constexpr int kGatherNetworks = 3;  // A (port 0), B (port 1), C (port 2)

// Bound by name like the I/O gathers' words; private storage where the application lacks one.
struct SyncGatherWords {
  std::int32_t* syncCounter[kGatherNetworks];  // <network>.SYNC_CNT, ms since the last SYNC
  std::int32_t* nmtMaster[kGatherNetworks];    // <network>.NMT_MSTR (2: this controller leads)
  std::int32_t* syncRateC;                     // NETWORK3.SYNC_RATE, ms
};
extern SyncGatherWords _syncgather_words;

// 0, or -1 when a required word is missing.
[[nodiscard]] std::int32_t BindSyncGatherWords();
// The names it binds.
extern const WordTable kSyncGatherWords;
std::int32_t _R10_syncgather();
std::int32_t _R20_syncgather();
