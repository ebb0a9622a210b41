// The sixteen latched alarm and event lists as the service tool and the event log read them:
// per list its entries' references into the block's words, the arrival order and the special
// times, generated from the sheets and the fixed list numbers. The block's pass owns every word
// referred to; the readers here only read, each item under the interrupt lock, so that a rate
// group never changes an entry halfway through its copy.
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "platform/timevalue.h"

// One entry of a list table. A special entry (reset, all-cleared, acknowledge) has only its time
// and descriptor.
struct LatchAEEntry {
  const BoolWord* pIn;         // the entry's condition
  const BoolWord* pLatch;      // the block's internal latch
  const BoolWord* pSel;        // SEL_n
  const std::int32_t* pAlmNo;  // ALM_NO_n
  const TimeValue* pEvTm;      // EV_TM_n, or the special time
  const TimeValue* pTimeSrc;   // what EV_TM_n takes when the entry latches
  const char* pszDescriptor;   // "SHEET.BLOCK.SEL_n,MESSAGE,,500", or "" without a text
};

inline constexpr std::int32_t kLatchListCount = 16;
inline constexpr int kLatchSpecials = 3;  // reset, all-cleared, acknowledge

struct LatchList {
  const char* name;                   // "SHEET.BLOCK"
  std::int32_t entries;               // N
  std::int32_t specialEntries;        // 3 when the table holds the special entries, else 0
  const LatchAEEntry* lPtr;           // N + specialEntries entries
  const std::int32_t* const* nIndex;  // the N arrival-order slots: entry numbers, then 0
  // The reset, all-cleared and acknowledge times as the list reports them (code N + 1 .. N + 3);
  // null where the list keeps no such time.
  const TimeValue* specialTime[kLatchSpecials];
  const BoolWord* latchAe;    // the block's LATCH_AE output: how the event-log hook names the list
  const std::int32_t* stateCnt;  // the list's change counter
  bool logged;                // its changes belong in the event log
};

// By list number; entry 0 and the lists whose sheet is not written yet are null.
extern const LatchList* const _latch_lists[kLatchListCount + 1];

// The items of one list: the special events that have happened (a time counts once its seconds
// are not 0), in the order reset, all-cleared, acknowledge, then the latched entries in the order
// they arrived.
[[nodiscard]] std::uint32_t latchListSize(const LatchList& list);
// Item k: 1 after writing its code and time, 0 when there is none (outputs untouched).
[[nodiscard]] std::int32_t latchListItem(const LatchList& list, std::uint32_t k, std::uint16_t* code, TimeValue* time);

// The list whose LATCH_AE output is at `latchAe`, or null.
const LatchList* latchListOf(const BoolWord* latchAe);

// The service protocol's reads of the latched-list table: only the low 8 bits of `list` select
// it; a number outside 1 .. 16 or of a list not written yet has no items.
[[nodiscard]] std::uint32_t GetLatchAESize(std::uint32_t list);
[[nodiscard]] std::int32_t GetNextLatchAEInfo(std::uint32_t list, std::uint32_t k, std::uint16_t* code, TimeValue* time);

// Kept for the platform to call by name: this application has no event manager and no data
// shelves, so there is nothing to count or hand out.
[[nodiscard]] std::uint32_t EventMgrSize();
void ResetEventShelfIndex();
[[nodiscard]] std::int32_t GetNextEventInfo();
[[nodiscard]] std::uint32_t NumberOfShelves();
void ResetDataShelfIndex();
// Writes 0 through `data`; answers the number of shelves.
[[nodiscard]] std::uint32_t GetNextDataInfo(std::uint32_t index, std::uint16_t* data);
