#include "data/namedwords.h"

#include <cstdint>
#include <cstring>

#include "data/appcode.h"
#include "data/vartables.h"

namespace {

// For tunables the record holds the range record, whose first word points at the value.
void* elementOf(const DbugVarEntry& e) {
  bool ranged = e.kind != kKindPlain && (e.type == kTypeReal || e.type == kTypeInt || e.type == kTypeTime);
  if (!ranged) return e.address;
  if (e.type == kTypeReal) return static_cast<const RealTunableRange*>(e.address)->value;
  if (e.type == kTypeInt) return static_cast<const IntTunableRange*>(e.address)->value;
  return static_cast<const TimerTunableRange*>(e.address)->value;
}

}  // namespace

void* NamedWord(const char* blockField, char type) {
  for (std::int32_t i = 1; i < numDbugVar; ++i) {
    const DbugVarEntry& e = _dbug_var[i];
    if (e.type != 0 && e.name && std::strcmp(e.name, blockField) == 0) return e.type == type ? elementOf(e) : nullptr;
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
