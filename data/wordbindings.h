// The words of the application that the runtime's folders read or fill, bound by name once at the
// start. Each folder declares the names it binds as one table of data and binds it through
// BindWordTable, which reports every name it cannot bind: a misspelt name never goes unnoticed, and
// a start that lacks a word it cannot run without is refused naming it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/vartables.h"

// How a name is looked up.
enum class WordLookup : std::uint8_t {
  FullName,    // "SHEET.BLOCK.FIELD": the variable's value element (a tunable's value)
  BlockField,  // "BLOCK.FIELD" on whichever sheet holds the block: the variable's value element
  Hidden,      // "BLOCK.WORD" or "SHEET.BLOCK.WORD": a device block's hidden word
  // "SHEET.BLOCK.FIELD" of another rate group, as the value movers hold it for the group named
  // (the sheet says `held FIELD @GROUP`): a copy that stays as it is for the reader's whole frame.
  HeldFor10ms,
  HeldFor20ms,
  HeldFor40ms,
  HeldFor80ms,
  HeldFor160ms,
};

// Where the bound address goes: a pointer of the word's own type, or each pointer of an array of
// them for a numbered name. A word not bound leaves its pointer as it was (the folder's own word).
struct WordSlot {
  void* pointers;
  int count;
  bool numbered;  // an array: one name a pointer, numbered from 1
  void (*put)(void* pointers, int index, void* address);
};

template <typename T>
void PutWordAddress(void* pointers, int index, void* address) {
  static_cast<T**>(pointers)[index] = static_cast<T*>(address);
}
template <typename T>
constexpr WordSlot SlotOf(T*& pointer) {
  return {&pointer, 1, false, PutWordAddress<T>};
}
template <typename T, std::size_t N>
constexpr WordSlot SlotsOf(T* (&pointers)[N]) {
  return {pointers, static_cast<int>(N), true, PutWordAddress<T>};
}

enum class WordNeed : std::uint8_t {
  Required,  // the start is refused without it
  Optional,  // a word a build may lack (a device of a configuration, a sheet of an application):
             // the folder's own word stands in
};

struct WordBinding {
  // For an array slot the name holds one integer conversion ("BI_%02d_VORN.RAW"), numbered from 1.
  const char* name;
  char type;  // the variable's type character
  WordLookup lookup;
  WordSlot slot;
  WordNeed need;
};

struct WordTable {
  const char* folder;
  std::span<const WordBinding> words;
};

// One name a table could not bind, as looked up (a numbered name with its number).
struct WordMiss {
  const char* folder;
  const char* name;
  bool required;
};
using WordMissReport = void (*)(void* context, const WordMiss& miss);

// Binds every word of the table, each one the application has; every miss goes to `report` (when
// not null). True when every required word was bound.
[[nodiscard]] bool BindWordTable(const WordTable& table, WordMissReport report, void* context);

// The address of the word a name gives, or null when the application has none of that type.
void* FindWord(const char* name, char type, WordLookup lookup);
