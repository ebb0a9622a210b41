#include "canopen/syncgather.h"

#include <cstdio>

#include "blocks/devicefields.h"
#include "canopen/canopen.h"
#include "data/namedwords.h"

namespace {

struct PrivateWords {
  std::int32_t syncCounter[kGatherNetworks];
  std::int32_t nmtMaster[kGatherNetworks];
  std::int32_t syncRateC;
};
PrivateWords own = {};

SyncGatherWords unboundWords() {
  SyncGatherWords w = {};
  for (int net = 0; net < kGatherNetworks; ++net) {
    w.syncCounter[net] = &own.syncCounter[net];
    w.nmtMaster[net] = &own.nmtMaster[net];
  }
  w.syncRateC = &own.syncRateC;
  return w;
}

constexpr const char* kNetworkBlocks[kGatherNetworks] = {"DRVRS_NTW", "CAN2_NTW1", "NETWORK3"};
CanOpenFrame* const kNmtBuffers[kGatherNetworks] = {&NmtCanMessageBufferA, &NmtCanMessageBufferB,
                                                       &NmtCanMessageBufferC};

void sendSync(int network) {
  CanOpenSendNmtNow(network, 0x80, kNmtBuffers[network], 0);
  *_syncgather_words.syncCounter[network] = 0;
}

}  // namespace

SyncGatherWords _syncgather_words = unboundWords();

std::int32_t BindSyncGatherWords() {
  own = {};
  SyncGatherWords& w = _syncgather_words;
  w = unboundWords();
  char name[64];
  for (int net = 0; net < kGatherNetworks; ++net) {
    std::snprintf(name, sizeof name, "%s.%s", kNetworkBlocks[net], kSyncCounterWord);
    BindHiddenWord(w.syncCounter[net], name, kTypeInt);
    std::snprintf(name, sizeof name, "%s.NMT_MSTR", kNetworkBlocks[net]);
    BindNamedWord(w.nmtMaster[net], name, kTypeInt);
  }
  BindNamedWord(w.syncRateC, "NETWORK3.SYNC_RATE", kTypeInt);
  return 0;
}

std::int32_t _R10_syncgather() {
  SyncGatherWords& w = _syncgather_words;
  if (*w.nmtMaster[0] == 2) {
    *w.syncCounter[0] += 10;
    if (*w.syncCounter[0] > 9) sendSync(0);
  }
  return 0;
}

std::int32_t _R20_syncgather() {
  SyncGatherWords& w = _syncgather_words;
  if (*w.nmtMaster[1] == 2) {
    *w.syncCounter[1] += 20;
    if (*w.syncCounter[1] >= 0) sendSync(1);
  }
  if (*w.nmtMaster[2] == 2) {
    *w.syncCounter[2] += 20;
    if (*w.syncCounter[2] >= *w.syncRateC) sendSync(2);
  }
  return 0;
}
