#include "data/namedwords.h"

#include <cstdint>
#include <cstring>

#include "data/appcode.h"
#include "data/varlookup.h"
#include "data/vartables.h"

void* NamedWord(const char* blockField, char type) {
  for (std::int32_t i = 1; i < numDbugVar; ++i) {
    const DbugVarEntry& e = _dbug_var[i];
    if (e.type != 0 && e.name && std::strcmp(e.name, blockField) == 0) return e.type == type ? record_element(e) : nullptr;
  }
  return nullptr;
}

void* HiddenWordOf(const char* blockField, char type) {
  for (std::int32_t i = 0; i < numHiddenWord; ++i) {
    const HiddenWord& h = _hidden_word[i];
    if (h.type == type && std::strcmp(h.name, blockField) == 0) return h.address;
  }
  return nullptr;
}
