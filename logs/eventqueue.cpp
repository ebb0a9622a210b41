// The producers' half of the event log: which lists are logged, and the queueing of their changes.
#include <cstring>

#include "blocks/latchevents.h"
#include "data/latchlists.h"
#include "data/listtexts.h"
#include "data/varlookup.h"
#include "image/kernel.h"
#include "logs/eventlog.h"

QueuedEvent* pLatchAEqueue = nullptr;
std::int32_t LogEventHead = 0;
std::int32_t LogEventTail = 0;
std::int32_t LogEventLostEvents = 0;

namespace {

// The application has sixteen lists; only the logged ones with texts are kept here.
constexpr int kMaxLoggedLists = 16;

struct LoggedList {
  const BoolWord* latchAe;  // the list's LATCH_AE output, by which its pass names it
  const LatchListTexts* texts;
};
LoggedList loggedLists[kMaxLoggedLists] = {};
int numLoggedLists = 0;

// Null for a list that is not logged or an entry outside it.
const char* descriptorOf(const BoolWord* list, std::int32_t entry) {
  for (int i = 0; i < numLoggedLists; ++i) {
    if (loggedLists[i].latchAe != list) continue;
    const LatchListTexts& t = *loggedLists[i].texts;
    return entry >= 1 && entry <= t.entries + 3 ? t.descriptors[entry - 1] : nullptr;
  }
  return nullptr;
}

}  // namespace

void SendEventlogEntry(const BoolWord* list, std::int32_t entry, const TimeValue* time) {
  const char* descriptor = descriptorOf(list, entry);
  if (descriptor == nullptr) return;
  const int key = vx::intLock();
  const std::int32_t next = LogEventHead + 1 == kEventRingSlots ? 0 : LogEventHead + 1;
  if (pLatchAEqueue == nullptr || next == LogEventTail) {
    ++LogEventLostEvents;
  } else {
    pLatchAEqueue[LogEventHead] = {descriptor, time != nullptr ? *time : TimeValue{0, 0}};
    LogEventHead = next;
  }
  vx::intUnlock(key);
}

std::int32_t StartEventLog() {
  LogEventLostEvents = 0;
  numLoggedLists = 0;
  for (std::int32_t i = 0; i < numLatchListTexts && numLoggedLists < kMaxLoggedLists; ++i) {
    const LatchListTexts& t = _latch_list_texts[i];
    char name[kFullNameBytes];
    if (std::strlen(t.list) + sizeof ".LATCH_AE" > sizeof name) continue;
    std::strcpy(name, t.list);
    std::strcat(name, ".LATCH_AE");
    void* latchAe = nullptr;
    char type = kTypeBool;
    if (get_dbug_address(name, &type, 0, &latchAe, nullptr) != kLookupFound) continue;
    // The configuration-error list and the actuator units' lists change at every start and
    // configuration; their numbers mark them unlogged.
    const LatchList* numbered = latchListOf(static_cast<const BoolWord*>(latchAe));
    if (numbered != nullptr && !numbered->logged) continue;
    loggedLists[numLoggedLists++] = {static_cast<const BoolWord*>(latchAe), &t};
  }
  setLatchEventSink(SendEventlogEntry);
  return 0;
}

std::int32_t StopEventLog() {
  const int key = vx::intLock();
  pLatchAEqueue = nullptr;
  vx::intUnlock(key);
  return 0;
}
