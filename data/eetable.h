// The generated list of persistent values: the one table from which start-up, saving and the EE
// file are driven. Its order is the file's order.
#pragma once
#include <cstdint>

#include "data/vartables.h"

struct EeInitEntry {
  std::uint32_t type;   // low 16 bits the type code; bits 16-23 a structure's size; kEeEnd ends it
  const void* initial;  // the slot in the initial-value array of its type
  void* saved;          // the slot in the saved image of its type
  void* live;           // the variable; null for the build-date record
};

enum : std::uint32_t {
  kEeReal = 0,
  kEeInteger = 1,
  kEeBoolean = 2,
  kEeTimer = 3,
  kEeString = 4,
  kEeMoeDate = 5,
  kEeStructure = 6,
};
inline constexpr std::uint32_t kEeEnd = 0xFFFFFFFFu;
inline constexpr int kMoeDateBytes = 28;

extern const EeInitEntry _eeinittab[];

// Initial values and saved images, one array per type.
extern const float _uvREAL[];
extern const std::int32_t _uvINTEGER[];
extern const BoolWord _uvQMBOOLEAN[];
extern const std::uint32_t _uvQMTIMER[];
extern const StoreString _uvSTRNG[];
extern float _eeREAL[];
extern std::int32_t _eeINTEGER[];
extern BoolWord _eeQMBOOLEAN[];
extern std::uint32_t _eeQMTIMER[];
extern StoreString _eeSTRNG[];
extern char _eeMOEDATE[kMoeDateBytes];
extern StoreString _uvMOEDATE;  // the application's build date as text, "Thu Mar 28 15:19:14 2024"
extern StoreString _CdrDate;    // the same time as the application identifier shows it, "2024-03-28 15.19.14"
