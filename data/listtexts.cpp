/*
 * Scans for the exact list name; the first match decides.
 */
#include "data/listtexts.h"

#include <cstring>

const char* latchListDescriptor(const char* list, std::int32_t entry) {
  if (list == nullptr) return nullptr;
  for (std::int32_t i = 0; i < numLatchListTexts; ++i) {
    const LatchListTexts& l = _latch_list_texts[i];
    if (std::strcmp(l.list, list) != 0) continue;
    // With N = 5, entries 1 to 8 read descriptors 0 to 7.
    return entry >= 1 && entry <= l.entries + 3 ? l.descriptors[entry - 1] : nullptr;
  }
  return nullptr;
}
