// The lists by their numbers, over the generated table.
#include "data/latchlists.h"

namespace {

// The mask comes before the range check, so 0x103 selects list 3, while 0x100 becomes 0 and gives
// null, as does a null table entry.
const LatchList* selected(std::uint32_t list) {
  const std::uint32_t n = list & 0xFFu;
  return n >= 1 && n <= static_cast<std::uint32_t>(kLatchListCount) ? _latch_lists[n] : nullptr;
}

}  // namespace

const LatchList* latchListOf(const BoolWord* latchAe) {
  for (const LatchList* l : _latch_lists)
    if (l != nullptr && l->latchAe == latchAe) return l;
  return nullptr;
}

std::uint32_t GetLatchAESize(std::uint32_t list) {
  const LatchList* l = selected(list);
  return l != nullptr ? latchListSize(*l) : 0;
}

std::int32_t GetNextLatchAEInfo(std::uint32_t list, std::uint32_t k, std::uint16_t* code, TimeValue* time) {
  const LatchList* l = selected(list);
  // A null list answers 0 with both outputs unwritten, just like an item past the end.
  return l != nullptr ? latchListItem(*l, k, code, time) : 0;
}

std::uint32_t EventMgrSize() { return 0; }
void ResetEventShelfIndex() {}
std::int32_t GetNextEventInfo() { return 0; }
std::uint32_t NumberOfShelves() { return 0; }
void ResetDataShelfIndex() {}

// Writes through the pointer unconditionally, so it must be valid although the answer is 0.
std::uint32_t GetNextDataInfo(std::uint32_t, std::uint16_t* data) {
  *data = 0;
  return NumberOfShelves();
}
