/*
 * Turns one change of a tunable into a text line and hands it to a platform service found by
 * symbol name. The gates and pointer checks come first, then the comparison of old and new, so a
 * refused call formats nothing. A result of 1 means the line was passed on; the service's own
 * answer is dropped.
 */
#include "data/tunelog.h"

#include <cstdio>
#include <cstring>

#include "platform/qmosfile.h"

std::uint32_t CurrentAppsMatch = 1;
std::int32_t tuneLogFirstCall = 1;
TuneLogService tuneLogService = nullptr;

namespace {

// Variables whose values are secrets: their changes are logged, their values never.
constexpr const char* kSecrets[] = {"MASTER.OPERATOR_PASSWORD.IN", "MASTER.OPERATOR_PASSWORD.S_NAME"};
constexpr const char* kMask = "********";

bool secret(const char* name) {
  for (const char* s : kSecrets)
    if (std::strcmp(name, s) == 0) return true;
  return false;
}

// Copies the bytes out, so the untyped pointer needs no particular alignment. A timer read this
// way gives the first four bytes of its time.
template <typename T>
T valueOf(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool unchanged(std::int32_t kind, const void* a, const void* b) {
  switch (kind) {
    // Compared as floats, so going from 0.0 to -0.0 counts as no change.
    case kTuneReal: return valueOf<float>(a) == valueOf<float>(b);  // a not-a-number always logs
    case kTuneText: return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
    default: return valueOf<std::uint32_t>(a) == valueOf<std::uint32_t>(b);  // timers: the seconds word
  }
}

}  // namespace

std::int32_t logTuneChange(std::int32_t enableWord, const char* name, const void* oldValue, const void* newValue,
                           std::int32_t kind, const char* source) {
  if (tuneLogFirstCall != 0) {
    tuneLogService = reinterpret_cast<TuneLogService>(QMOS_FindSymbol("QMLogTuneChangeMsg"));
    // Cleared even when the symbol was not found, so the search is not repeated on later calls.
    tuneLogFirstCall = 0;
  }
  // The range check on kind must stay ahead of the switches below: the formatting default takes
  // both values as text pointers.
  if (tuneLogService == nullptr || CurrentAppsMatch == 0 || enableWord != 1 || kind < 0 || kind > kTuneText) return 0;
  if (!name || !oldValue || !newValue || !source) return 0;
  if (unchanged(kind, oldValue, newValue)) return 0;

  char line[kTuneLineBytes];
  int length = 0;
  // Tested before the kind, so a secret's value reaches no format call.
  if (secret(name)) {
    length = std::snprintf(line, sizeof line, "%s, %s, (new)%s, %s\n", name, kMask, kMask, source);
  } else {
    switch (kind) {
      case kTuneReal:
        length = std::snprintf(line, sizeof line, "%s, %f, (new)%f, %s\n", name, static_cast<double>(valueOf<float>(oldValue)),
                               static_cast<double>(valueOf<float>(newValue)), source);
        break;
      case kTuneInteger:
      case kTuneBoolean:
        length = std::snprintf(line, sizeof line, "%s, %d, (new)%d, %s\n", name, valueOf<std::int32_t>(oldValue),
                               valueOf<std::int32_t>(newValue), source);
        break;
      case kTuneTimer:
        length = std::snprintf(line, sizeof line, "%s, %d, (new seconds)%d, %s\n", name, valueOf<std::int32_t>(oldValue),
                               valueOf<std::int32_t>(newValue), source);
        break;
      default:
        length = std::snprintf(line, sizeof line, "%s, %s, (new)%s, %s\n", name, static_cast<const char*>(oldValue),
                               static_cast<const char*>(newValue), source);
        break;
    }
  }
  if (length < 0) return 0;
  // With 220 bytes, snprintf keeps 219 characters and puts the NUL at index 219; index 218 is the
  // last character kept.
  if (length >= kTuneLineBytes) line[kTuneLineBytes - 2] = '\n';  // a cut line still ends as a line
  tuneLogService(line);
  return 1;
}
