// The EE file's state, its names and the encoding of its fields.
#include <cstdio>
#include <cstring>

#include "data/byteorder.h"
#include "data/eefile_parts.h"
#include "image/board.h"
#include "platform/appevent_link.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

const std::int32_t NumServTasks = kNumServTasks;
std::uint16_t service_pwds[kNumServTasks], debug_pwds[kNumServTasks], config_pwds[kNumServTasks],
    fault_pwds[kNumServTasks], act_corr_pwds[kNumServTasks], ee_dnld_pwds[kNumServTasks];
std::uint16_t eeDefaultAccessCodes[kAccessLevels] = {1111, 2222, 3333, 4444, 5555, 6666};

char OLDee_ConfigID[kEeIdBytes], OLDee_ControlID[kEeIdBytes], OLDee_Custom1[kEeIdBytes],
    OLDee_Custom2[kEeIdBytes], OLDee_Custom3[kEeIdBytes], OLDee_Custom4[kEeIdBytes];

// With no record in use, the curves add no bytes to the file and their passes do nothing.
AdaptCurveRecord AdaptCurPer[kAdaptCurveRecords] = {{nullptr, 0, 0, 0}};
std::int32_t NumPerAdaptCurve = 0;

std::uint32_t EECheckSum = 0;
std::int32_t new_application_flag = 0;
const char* const EE_BIN_HEADER = "EE Tunables Save File (Binary Format)";
const char* const EE_TXT_HEADER = "EE Tunables Save File (Text Format)";

// The low 16 bits hold the type code. A structure brings its own length in bits 16 to 23, so it
// can have at most 255 bytes. The size sum and the encoders both take lengths from here, which
// keeps them in step.
std::int32_t eeFieldBytes(std::uint32_t typeWord) {
  switch (typeWord & 0xFFFFu) {
    case kEeReal:
    case kEeInteger:
    case kEeBoolean:
    case kEeTimer: return 4;
    case kEeString: return kStoreStringBytes;
    case kEeMoeDate: return kMoeDateBytes;
    case kEeStructure: return static_cast<std::int32_t>((typeWord >> 16) & 0xFFu);
    default: return 0;
  }
}

// A text of the store must stay terminated whatever the caller asks for: a source of `length` or
// more characters is cut one short of it.
std::int32_t PgmEEVal(char* target, const char* source, std::int32_t length) {
  if (!target || !source || length <= 0) return 0;
  // strncpy fills the rest of the target with zeros after a short source but leaves a long one
  // unterminated: "ABCDE" with length 4 gives "ABCD", and the next line makes it "ABC".
  std::strncpy(target, source, static_cast<std::size_t>(length));
  target[length - 1] = '\0';
  return 0;
}

namespace eefile {

void report(std::int32_t code, const char* text) {
  vx::printf("%s\n", text);
  RaiseAppEvent(static_cast<std::uint32_t>(code), text);
}

// A text longer than 159 characters is cut to fit the buffer.
void reportNamed(std::int32_t code, const char* prefix, const char* name) {
  char text[160];
  std::snprintf(text, sizeof text, "%s%s", prefix, name);
  report(code, text);
}

// The two texts are limited to 39 characters each, so the line has at most 31 + 78 = 109
// characters and fits the buffer.
void secondHeadingLine(char (&line)[kHeadingLineBytes]) {
  std::snprintf(line, sizeof line, "Application \"%.39s\" CODER-generated %.39s", uvAppName, _uvMOEDATE);
}

// The type code is the index, so the names must stay in the order of the codes.
const char* typeName(std::uint32_t code) {
  static const char* const kNames[] = {"REAL", "INTEGER", "QMBOOLEAN", "QMTIMER", "STRNG", "MOEDATE", "Structure"};
  return code < 7 ? kNames[code] : "?";
}

// The table must end with a kEeEnd record, the only thing that stops the walk.
std::int64_t valueAreaBytes(const EeInitEntry* table) {
  std::int64_t bytes = 0;
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) bytes += eeFieldBytes(e->type);
  return bytes;
}

// The heading is not counted. Beyond the values come 2 bytes per access code (12), the identifiers
// (192) and 4 bytes per point, so 10 curve points make 12 + 192 + 40 = 244.
std::int64_t bodyBytes(const EeInitEntry* table) {
  return valueAreaBytes(table) + 2 * kAccessLevels * kNumServTasks + kEeIdBytes * kEeIdCount +
         4 * static_cast<std::int64_t>(getCurvesCount());
}

// The output needs room for eeFieldBytes of the record. Four-byte values are turned to big-endian
// by their bit pattern; strings and structures are copied byte for byte, so numbers inside a
// structure keep the host's order.
void encodeLive(const EeInitEntry& e, std::uint8_t* out) {
  const std::int32_t n = eeFieldBytes(e.type);
  switch (typeCode(e)) {
    case kEeReal:
    case kEeInteger:
    case kEeBoolean:
    case kEeTimer: {  // a timer by its first word, the whole seconds
      std::uint32_t word;
      std::memcpy(&word, e.live, 4);
      be::put32(out, word);
      break;
    }
    // The date is taken from the initial value, not the live one. Clearing the field first leaves
    // zeros after a short text and a zero in the last byte.
    case kEeMoeDate: {
      std::memset(out, 0, kMoeDateBytes);
      const char* date = static_cast<const char*>(e.initial);
      std::memcpy(out, date, strnlen(date, kMoeDateBytes - 1));
      break;
    }
    default: std::memcpy(out, e.live, static_cast<std::size_t>(n)); break;
  }
}

// The reverse of encodeLive for the four-byte types, but it fills the saved copy and leaves the
// live value alone. A timer receives only its first word.
void decodeToSaved(const EeInitEntry& e, const std::uint8_t* in) {
  const std::int32_t n = eeFieldBytes(e.type);
  switch (typeCode(e)) {
    case kEeReal:
    case kEeInteger:
    case kEeBoolean:
    case kEeTimer: {
      std::uint32_t word = be::get32(in);
      std::memcpy(e.saved, &word, 4);
      break;
    }
    default: std::memcpy(e.saved, in, static_cast<std::size_t>(n)); break;
  }
}

const IdPair kIds[kEeIdCount] = {
    {ee_ConfigID, OLDee_ConfigID}, {ee_ControlID, OLDee_ControlID}, {ee_Custom1, OLDee_Custom1},
    {ee_Custom2, OLDee_Custom2},   {ee_Custom3, OLDee_Custom3},     {ee_Custom4, OLDee_Custom4},
};

// The copy stops at 31 characters, so the field ends in a zero, and equal texts give equal bytes
// whatever followed their terminators.
void idField(const char* text, std::uint8_t (&out)[kEeIdBytes]) {
  std::memset(out, 0, sizeof out);
  std::memcpy(out, text, strnlen(text, kEeIdBytes - 1));
}

// The index is the access level, in the same order as eeDefaultAccessCodes.
std::uint16_t* const kCodeTables[kAccessLevels] = {service_pwds, debug_pwds,    config_pwds,
                                                   fault_pwds,   act_corr_pwds, ee_dnld_pwds};

// From a count of 0 with every_ at 3, four calls pass and the fifth sleeps 10 ms and starts the
// count again.
void WalkPauses::beforeRecord() {
  if (count_ > every_) {
    QMOS_SleepMillisec(10);
    count_ = 0;
  } else {
    ++count_;
  }
}

namespace {

// Set while a file that no save may replace stands under the EE file's name: a refused file that
// could not be kept aside is the only copy of what it holds, and a file the start could not open
// may hold good values. No save takes the name before the file has been moved.
enum class Held { None, Refused, Unopened };
Held held = Held::None;

}  // namespace

// A failed move is not final: the hold it leaves makes nameFreeForSave try again at the next save.
void keepAside(const char* why) {
  const PersistFileNames n = eeNames();
  char text[200];
  char keptAs[kPersistNameBytes];
  held = keepFileAside(n, keptAs) ? Held::None : Held::Refused;
  if (held == Held::None)
    std::snprintf(text, sizeof text, "Initializing EE: %s; the file is kept as %s", why, keptAs);
  else
    std::snprintf(text, sizeof text, "Initializing EE: %s; the file could not be kept aside", why);
  report(kEventInformation, text);
}

// Nothing is moved yet; the hold only makes the next save deal with the file first.
void holdUnopened() {
  held = Held::Unopened;
  reportNamed(kEventError, "Initializing EE: Cannot open the save-file; a save keeps it aside before writing: ",
              eeNames().file);
}

// Lifts the hold without touching any file, so the next nameFreeForSave returns true at once.
void forgetRefusedFile() { held = Held::None; }

// To be asked before a save takes the EE file's name. If the held file cannot be moved, the answer
// is false and the hold stays, so a later call tries again; otherwise the hold ends here.
bool nameFreeForSave() {
  if (held == Held::None) return true;
  const bool refused = held == Held::Refused;
  const PersistFileNames n = eeNames();
  char keptAs[kPersistNameBytes];
  switch (moveRefusedAside(n, keptAs)) {
    case RefusedFile::Gone: break;
    case RefusedFile::KeptAside:
      reportNamed(kEventInformation,
                  refused ? "The refused EE file is kept as " : "The EE file the start could not open is kept as ",
                  keptAs);
      break;
    case RefusedFile::InPlace:
      reportNamed(kEventError,
                  refused ? "Error keeping the refused EE file aside; it is not replaced: "
                          : "Error keeping the EE file the start could not open aside; it is not replaced: ",
                  n.file);
      return false;
  }
  held = Held::None;
  return true;
}

}  // namespace eefile
