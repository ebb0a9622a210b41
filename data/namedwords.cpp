/*
 * Resolves names to untyped addresses through two tables; the type code must match because the
 * binding templates cast the result unchecked.
 */
#include "data/namedwords.h"

#include <cstdint>
#include <cstring>

#include "data/appcode.h"
#include "data/varlookup.h"
#include "data/vartables.h"

void* NamedWord(const char* blockField, char type) {
  for (std::int32_t i = 1; i < numDbugVar; ++i) {
    const DbugVarEntry& e = _dbug_var[i];
    // The first typed record of that name decides: another type gives null without searching
    // further.
    if (e.type != 0 && e.name && std::strcmp(e.name, blockField) == 0) return e.type == type ? record_element(e) : nullptr;
  }
  return nullptr;
}

void* HiddenWordOf(const char* name, char type) {
  // "SHEET.BLOCK.WORD" tells apart blocks of one name on several sheets.
  const char* blockField = name;
  std::size_t sheetLength = 0;
  const char* dot = std::strchr(name, '.');
  if (dot != nullptr && std::strchr(dot + 1, '.') != nullptr) {
    sheetLength = static_cast<std::size_t>(dot - name);
    blockField = dot + 1;
  }
  for (std::int32_t i = 0; i < numHiddenWord; ++i) {
    const HiddenWord& h = _hidden_word[i];
    if (h.type != type || std::strcmp(h.name, blockField) != 0) continue;
    // For "S1.PUMP.RUN" sheetLength is 2; the terminator check keeps sheet "S12" from matching on
    // its first two characters.
    if (sheetLength == 0 || (std::strncmp(h.sheet, name, sheetLength) == 0 && h.sheet[sheetLength] == 0)) return h.address;
  }
  return nullptr;
}
