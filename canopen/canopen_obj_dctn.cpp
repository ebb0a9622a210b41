/*
 * Looks up object dictionary entries by index through one shared bisection, and COB-ID table
 * entries by a linear scan. The dictionary must be sorted by index, or present entries are missed;
 * the scan does not depend on order. Each lookup reports absence by its own value instead of an
 * error, so callers have to test for that value before using the result.
 */
#include "canopen/canopen_obj_dctn.h"

namespace {

// Signed bounds: a key below the first entry, or an empty table, ends the search instead of
// wrapping the upper bound round to 0xFFFF and reading past the table.
const OdEntry* find(const OdEntry* table, std::uint16_t index, std::uint16_t count, std::uint16_t* position) {
  if (!table) return nullptr;
  int low = 0, high = static_cast<int>(count) - 1;
  while (low <= high) {
    // With indices 0x1000, 0x1017, 0x1400, 0x1800, a search for 0x1005 tries position 1, then 0,
    // after which low passes high and the result is null.
    int middle = (low + high) / 2;
    if (table[middle].index > index) {
      high = middle - 1;
    } else if (table[middle].index < index) {
      low = middle + 1;
    } else {
      if (position) *position = static_cast<std::uint16_t>(middle);
      return &table[middle];
    }
  }
  return nullptr;
}

}  // namespace

// 0 means absent but is also the first entry's position, so callers that take it as absent cannot
// reach that entry.
std::uint16_t GetIndex2OdEntry(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  std::uint16_t position = 0;
  return find(table, index, count, &position) ? position : 0;
}

// A present entry may hold a null object, which is why absence has a pointer value of its own.
void* GetOdEntryObjectByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  const OdEntry* e = find(table, index, count, nullptr);
  return e ? e->object : kOdAbsentObject;
}

std::uint8_t GetOdEntryTypeByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  const OdEntry* e = find(table, index, count, nullptr);
  return e ? e->dataType : 255;
}

std::uint8_t GetOdEntryAttributeByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  const OdEntry* e = find(table, index, count, nullptr);
  return e ? e->access : 255;
}

std::uint8_t GetOdEntryObjectNameByOdIndex(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  const OdEntry* e = find(table, index, count, nullptr);
  return e ? e->objectCode : 255;
}

std::uint32_t DoesOdEntryExist(const OdEntry* table, std::uint16_t index, std::uint16_t count) {
  return find(table, index, count, nullptr) ? 1 : 0;
}

// No count is passed, so the caller must keep position inside the table.
void* GetOdEntryObjectByIndex(const OdEntry* table, std::uint16_t position) {
  return table ? table[position].object : kOdAbsentObject;
}

std::uint16_t GetIndexFromPdoIdTable(const PdoIdTableEntry* table, std::uint32_t cobId, std::uint16_t kind,
                                     std::uint16_t count) {
  std::uint16_t cursor = 0;
  return GetSameIndexFromPdoIdTable(&cursor, table, cobId, kind, count);
}

// COB-ID and kind must both match, since entries of different kinds share the table. Without a
// match the cursor stays where it was.
std::uint16_t GetSameIndexFromPdoIdTable(std::uint16_t* cursor, const PdoIdTableEntry* table, std::uint32_t cobId,
                                         std::uint16_t kind, std::uint16_t count) {
  if (!cursor || !table) return kPdoIdNone;
  for (std::uint16_t k = *cursor; k < count; ++k) {
    if (table[k].cobId == cobId && table[k].kind == kind) {
      *cursor = static_cast<std::uint16_t>(k + 1);
      return table[k].position;
    }
  }
  return kPdoIdNone;
}
