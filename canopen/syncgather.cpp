/*
 * Sends the CANopen SYNC on networks whose master word reads 2. Two periodic steps add their own
 * period to the millisecond counter of such a network and hand a due one to a common send, which
 * puts the counter back to 0. The steps reach counters, master words and the rate through one set
 * of pointers, which binding aims at the application's words by name and otherwise leaves on
 * private ones.
 */
#include "canopen/syncgather.h"

#include "canopen/canopen.h"
#include "executive/startbindings.h"

namespace {

struct PrivateWords {
  std::int32_t syncCounter[kGatherNetworks];
  std::int32_t nmtMaster[kGatherNetworks];
  std::int32_t syncRateC;
};
// Zero in nmtMaster means not leading, so a network left on these words sends no SYNC.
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

CanOpenFrame* const kNmtBuffers[kGatherNetworks] = {&NmtCanMessageBufferA, &NmtCanMessageBufferB,
                                                       &NmtCanMessageBufferC};

// 0x80 is CANopen's SYNC identifier. The counter restarts even when the send is refused.
void sendSync(int network) {
  // Refused only for a network without a record, which has no nodes to gather.
  static_cast<void>(CanOpenSendNmtNow(network, 0x80, kNmtBuffers[network], 0));
  *_syncgather_words.syncCounter[network] = 0;
}

}  // namespace

SyncGatherWords _syncgather_words = unboundWords();

namespace {

constexpr WordLookup kHidden = WordLookup::Hidden;
constexpr WordLookup kNamed = WordLookup::BlockField;
constexpr WordNeed kOptional = WordNeed::Optional;

// A network block a configuration does not place leaves its network on the gather's own words.
// Optional: the controller's application places network A's block so far; CNFG_CAN2 and CNFG_CAN3
// will bring the other two.
const WordBinding kSyncGatherBindings[] = {
    {"DRVRS_NTW.SYNC_CNT", kTypeInt, kHidden, SlotOf(_syncgather_words.syncCounter[0]), kOptional},
    {"CAN2_NTW1.SYNC_CNT", kTypeInt, kHidden, SlotOf(_syncgather_words.syncCounter[1]), kOptional},
    {"NETWORK3.SYNC_CNT", kTypeInt, kHidden, SlotOf(_syncgather_words.syncCounter[2]), kOptional},
    {"DRVRS_NTW.NMT_MSTR", kTypeInt, kNamed, SlotOf(_syncgather_words.nmtMaster[0]), kOptional},
    {"CAN2_NTW1.NMT_MSTR", kTypeInt, kNamed, SlotOf(_syncgather_words.nmtMaster[1]), kOptional},
    {"NETWORK3.NMT_MSTR", kTypeInt, kNamed, SlotOf(_syncgather_words.nmtMaster[2]), kOptional},
    {"NETWORK3.SYNC_RATE", kTypeInt, kNamed, SlotOf(_syncgather_words.syncRateC), kOptional},
};

}  // namespace

const WordTable kSyncGatherWords = {"canopen", kSyncGatherBindings};

std::int32_t BindSyncGatherWords() {
  own = {};
  // Drops the pointers of an earlier start, so a name missing this time falls back to private
  // words.
  _syncgather_words = unboundWords();
  return BindWordsForStart(kSyncGatherWords);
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
    // A rate of 100 sends on the fifth pass; 50 is stretched to 60 by the 20 ms step.
    if (*w.syncCounter[2] >= *w.syncRateC) sendSync(2);
  }
  return 0;
}
