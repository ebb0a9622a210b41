// Start-up of the persistent values and the save pass.
#include <cstdio>
#include <cstring>

#include "data/byteorder.h"
#include "data/eefile_parts.h"
#include "data/varlookup.h"

using namespace eefile;

namespace {

constexpr std::int32_t kComparePauseEvery = 200;

// Set when a save's write failed: the saved image already holds the values that did not reach
// the disk, so the next pass must write even when it finds nothing new.
bool saveOwed = false;

std::uint32_t word(const void* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The live value's contribution to EECheckSum.
std::uint32_t sumOf(const EeInitEntry& e) {
  const auto* bytes = static_cast<const std::uint8_t*>(e.live);
  switch (typeCode(e)) {
    case kEeReal:
    case kEeInteger:
    case kEeBoolean: return word(e.live);
    case kEeTimer: return word(bytes) + word(bytes + 4);
    case kEeString: {
      std::uint32_t sum = 0;
      for (int i = 0; i < kStoreStringBytes; i += 4) sum += be::get32(bytes + i);
      return sum;
    }
    case kEeStructure: {
      std::uint32_t sum = 0;
      for (std::int32_t i = 0; i < eeFieldBytes(e.type); ++i) sum += bytes[i];
      return sum;
    }
    default: return 0;
  }
}

// live <- saved, or with fromInitial live <- initial and saved <- initial.
void setLive(const EeInitEntry& e, bool fromInitial) {
  const std::uint32_t code = typeCode(e);
  if (code == kEeMoeDate) {
    std::memcpy(_eeMOEDATE, _uvMOEDATE, kMoeDateBytes);
    _eeMOEDATE[kMoeDateBytes - 1] = '\0';
    return;
  }
  const std::int32_t bytes = eeFieldBytes(e.type);
  if (bytes == 0) return;
  const void* from = fromInitial ? e.initial : e.saved;
  if (code == kEeTimer) {
    std::memcpy(e.live, from, 4);  // the seconds word only
  } else if (code == kEeString) {
    char* live = static_cast<char*>(e.live);
    std::memset(live, 0, kStoreStringBytes);
    std::memcpy(live, from, strnlen(static_cast<const char*>(from), kStoreStringBytes - 1));
  } else {
    std::memcpy(e.live, from, static_cast<std::size_t>(bytes));
  }
  if (fromInitial) std::memcpy(e.saved, e.initial, static_cast<std::size_t>(bytes));
}

void reportLimited(const void* record) {
  char name[kFullNameBytes];
  get_block_name(record, name);
  char text[kFullNameBytes + 64];
  std::snprintf(text, sizeof text, "Initializing EE: %s was outside its range and is set to its limit", name);
  report(kEventInformation, text);
}

// A value from the file outside its tunable's range takes the nearest limit (a not-a-number the
// minimum), and a boolean word other than 0 or 1 the nearer of them.
void limitLoadedValues(const EeInitEntry* table) {
  for (std::int32_t k = 0; k < _numEEATUNE; ++k) {
    const RealTunableRange& r = _an_tune[k];
    if (!r.value) continue;
    const float v = *r.value;
    if (v >= r.minimum && v <= r.maximum) continue;
    *r.value = v > r.maximum ? r.maximum : r.minimum;
    reportLimited(&r);
  }
  for (std::int32_t k = 0; k < _numEEITUNES; ++k) {
    const IntTunableRange& r = _int_tune[k];
    if (!r.value) continue;
    const std::int32_t v = *r.value;
    if (v >= r.minimum && v <= r.maximum) continue;
    *r.value = v > r.maximum ? r.maximum : r.minimum;
    reportLimited(&r);
  }
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    if (typeCode(*e) != kEeBoolean) continue;
    auto* b = static_cast<BoolWord*>(e->live);
    if (*b == 0 || *b == 1) continue;
    *b = *b > 1 ? 1 : 0;
    reportLimited(e->live);
  }
}

// Compares one record with its saved copy and takes the live value when they differ.
bool takeChange(const EeInitEntry& e) {
  const std::uint32_t code = typeCode(e);
  switch (code) {
    case kEeReal: {
      float saved, live;
      std::memcpy(&saved, e.saved, 4);
      std::memcpy(&live, e.live, 4);
      if (saved == live) return false;  // a not-a-number never equals: written on every pass
      std::memcpy(e.saved, &live, 4);
      return true;
    }
    case kEeInteger:
    case kEeBoolean:
    case kEeTimer: {
      const std::uint32_t live = word(e.live);
      if (word(e.saved) == live) return false;
      std::memcpy(e.saved, &live, 4);
      return true;
    }
    case kEeString:
      if (std::strncmp(static_cast<const char*>(e.saved), static_cast<const char*>(e.live), kStoreStringBytes) == 0)
        return false;
      std::memcpy(e.saved, e.live, kStoreStringBytes);
      return true;
    case kEeStructure: {
      const auto n = static_cast<std::size_t>(eeFieldBytes(e.type));
      if (std::memcmp(e.saved, e.live, n) == 0) return false;
      std::memcpy(e.saved, e.live, n);
      return true;
    }
    case kEeMoeDate:
      if (std::strncmp(_eeMOEDATE, _uvMOEDATE, kMoeDateBytes - 1) == 0) return false;
      std::memcpy(_eeMOEDATE, _uvMOEDATE, kMoeDateBytes);
      _eeMOEDATE[kMoeDateBytes - 1] = '\0';
      return true;
    default: return false;
  }
}

}  // namespace

std::int32_t CheckQuenPortVars() {
  std::int32_t differs = 0;
  for (const IdPair& id : kIds) {
    std::uint8_t field[kEeIdBytes];
    idField(id.live, field);
    if (std::memcmp(field, id.old, kEeIdBytes) != 0) differs = 1;
  }
  return differs;
}

void eeLoadAtStart(const EeInitEntry* table) {
  saveOwed = false;
  ReadEETable(table);
  // The record keeps a build's date to its first 27 characters; the heading, which holds it whole,
  // has already refused another build's file.
  const bool usable = std::strncmp(_eeMOEDATE, _uvMOEDATE, kMoeDateBytes - 1) == 0 && _eeMOEDATE[0] != '\0';
  new_application_flag = usable ? 0 : 1;
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) setLive(*e, !usable);
  if (usable)
    limitLoadedValues(table);
  else if (WriteEETable(kEeModeBinary, 1, table) != 1)
    saveOwed = true;
  std::uint32_t sum = 0;
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) sum += sumOf(*e);
  EECheckSum = sum;
}

void eeSavePass(const EeInitEntry* table) {
  WalkPauses pauses(kComparePauseEvery);
  bool changed = false;
  std::uint32_t sum = 0;
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    pauses.beforeRecord();
    if (takeChange(*e)) changed = true;
    sum += sumOf(*e);
  }
  EECheckSum = sum;
  if (CheckQuenPortVars() != 0) changed = true;
  if (CheckCurves(table) != 0) changed = true;  // also a missing or foreign file
  if (saveOwed) changed = true;
  if (changed) saveOwed = WriteEETable(kEeModeBinary, 0, table) != 1;
}
