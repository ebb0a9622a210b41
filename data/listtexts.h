// The descriptors of the entries of the latched alarm and event lists, generated from the texts
// the sheets give them: "SHEET.BLOCK.SEL_n,MESSAGE,,500" for entry n, "" for an entry without a
// text, and "SHEET.BLOCK,Reset command activated,,1" (then "All events cleared" and "Acknowledge
// command activated") for the three entries after the last. The event log writes them unchanged.
#pragma once
#include <cstdint>

struct LatchListTexts {
  const char* list;                // "SHEET.BLOCK"
  std::int32_t entries;            // N
  const char* const* descriptors;  // N + 3 texts
};
extern const LatchListTexts _latch_list_texts[];  // closed by a record with an empty name
extern const std::int32_t numLatchListTexts;

// The descriptor of entry 1 .. N + 3 of the list "SHEET.BLOCK"; null for a list without texts or
// an entry outside it.
const char* latchListDescriptor(const char* list, std::int32_t entry);
