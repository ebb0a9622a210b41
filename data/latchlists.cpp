#include "data/latchlists.h"

#include "image/kernel.h"

namespace {

// Special times in item order that have happened; `at` receives the k-th one's index.
std::uint32_t setSpecials(const LatchList& list, std::uint32_t k, int* at) {
  std::uint32_t set = 0;
  for (int s = 0; s < kLatchSpecials; ++s) {
    const TimeValue* t = list.specialTime[s];
    if (t == nullptr || t->sec == 0) continue;
    if (set == k) *at = s;
    ++set;
  }
  return set;
}

// An item's code and time, found and copied under the lock.
std::int32_t itemOf(const LatchList& list, std::uint32_t k, std::uint16_t* code, TimeValue* time) {
  int special = 0;
  const std::uint32_t specials = setSpecials(list, k, &special);
  if (k < specials) {
    *code = static_cast<std::uint16_t>(list.entries + 1 + special);
    *time = *list.specialTime[special];
    return 1;
  }
  const std::uint32_t j = k - specials;
  if (j >= static_cast<std::uint32_t>(list.entries)) return 0;
  // The slot is the block's word; a number outside the list indexes nothing.
  const std::int32_t e = *list.nIndex[j];
  if (e < 1 || e > list.entries) return 0;
  *code = static_cast<std::uint16_t>(e);
  *time = *list.lPtr[e - 1].pEvTm;
  return 1;
}

}  // namespace

// The pass of a rate group preempts the service task, never the other way round: read under the
// interrupt lock, a list is seen between two passes, and an item's two time words are one event's.
std::uint32_t latchListSize(const LatchList& list) {
  const int key = vx::intLock();
  int unused = 0;
  std::uint32_t count = setSpecials(list, kLatchSpecials, &unused);
  for (std::int32_t j = 0; j < list.entries && *list.nIndex[j] != 0; ++j) ++count;
  vx::intUnlock(key);
  return count;
}

std::int32_t latchListItem(const LatchList& list, std::uint32_t k, std::uint16_t* code, TimeValue* time) {
  const int key = vx::intLock();
  const std::int32_t found = itemOf(list, k, code, time);
  vx::intUnlock(key);
  return found;
}
