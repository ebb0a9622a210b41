/*
 * Turns a folder's table of names into bound pointers: BindWordTable builds each name, FindWord
 * resolves it by the lookup kind, and the slot's put function stores the address. A miss does not
 * end the walk, so one pass reports them all.
 */
#include "data/wordbindings.h"

#include <cstdio>
#include <cstring>

#include "data/namedwords.h"
#include "data/varlookup.h"

void* FindWord(const char* name, char type, WordLookup lookup) {
  switch (lookup) {
    case WordLookup::FullName: {
      // A copy, because get_dbug_address takes the type by pointer and fills it in when it is 0.
      char expected = type;
      void* address = nullptr;
      return get_dbug_address(name, &expected, 0, &address, nullptr) == kLookupFound ? address : nullptr;
    }
    case WordLookup::BlockField:
      return NamedWord(name, type);
    case WordLookup::Hidden:
      return HiddenWordOf(name, type);
    case WordLookup::HeldFor10ms:
    case WordLookup::HeldFor20ms:
    case WordLookup::HeldFor40ms:
    case WordLookup::HeldFor80ms:
    case WordLookup::HeldFor160ms: {
      // Relies on the HeldFor values being consecutive and fastest first: HeldFor40ms gives 2, the
      // group number in _held_copies.
      const int group = static_cast<int>(lookup) - static_cast<int>(WordLookup::HeldFor10ms);
      for (const HeldCopy* h = _held_copies; h->name != nullptr; ++h)
        if (h->group == group && h->type == type && std::strcmp(h->name, name) == 0) return h->copy;
      return nullptr;
    }
  }
  return nullptr;
}

bool BindWordTable(const WordTable& table, WordMissReport report, void* context) {
  bool allRequired = true;
  for (const WordBinding& word : table.words) {
    for (int i = 0; i < word.slot.count; ++i) {
      // Lives for one pass only, so a report that keeps a numbered name must copy it. Index 0 of
      // "BI_%02d_VORN.RAW" looks up "BI_01_VORN.RAW".
      char numbered[96];
      const char* name = word.name;
      if (word.slot.numbered) {
        // The pattern is the table's own constant text, never outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(numbered, sizeof numbered, word.name, i + 1);
#pragma GCC diagnostic pop
        name = numbered;
      }
      if (void* address = FindWord(name, word.type, word.lookup)) {
        word.slot.put(word.slot.pointers, i, address);
        continue;
      }
      const bool required = word.need == WordNeed::Required;
      if (required) allRequired = false;
      if (report != nullptr) report(context, WordMiss{table.folder, name, required});
    }
  }
  return allRequired;
}
