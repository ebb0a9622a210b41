// Where this build's EE file holds a persistent word, for tests that read or set a field in place.
#pragma once
#include <cstring>
#include <string>

#include "data/eefile.h"

namespace support {

// The byte offset of a persistent word's field in this build's binary EE file, or -1 when the word
// is not kept.
inline long eeFieldOffset(const void* live) {
  long at = static_cast<long>(std::string(EE_BIN_HEADER).size() + std::string("\nApplication \"\" CODER-generated \n").size() +
                              std::strlen(uvAppName) + std::strlen(_uvMOEDATE));
  for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e) {
    if (e->live == live) return at;
    at += eeFieldBytes(e->type);
  }
  return -1;
}

}  // namespace support
