#include "data/varlookup.h"

#include <cstddef>
#include <cstring>

#include "data/appcode.h"
#include "data/vartables.h"
#include "platform/xdoprnt.h"

namespace {

// A pin mapping's inner name must show its sheet's point within this many characters.
constexpr std::size_t kPinSheetSearch = 128;

constexpr std::uint8_t kFlagWritable = 0x01;

// Stores both parts when each is non-empty and fits its buffer with its NUL; a part that does not
// fit is refused rather than cut, so that a cut name can never match another variable.
bool store_parts(const char* sheetText, std::size_t sheetLength, const char* restText,
                 char (&sheet)[kSheetPartBytes], char (&rest)[kRestPartBytes]) {
  const std::size_t restLength = std::strlen(restText);
  if (sheetLength == 0 || sheetLength >= sizeof sheet) return false;
  if (restLength == 0 || restLength >= sizeof rest) return false;
  std::memcpy(sheet, sheetText, sheetLength);
  sheet[sheetLength] = '\0';
  std::memcpy(rest, restText, restLength + 1);
  return true;
}

// The inner name of the pin whose outer name is exactly name, or null. An entry is the outer
// name, one blank and the inner name.
const char* pin_inner_name(const char* name, std::size_t nameLength, const char* entry) {
  if (std::strncmp(entry, name, nameLength) != 0 || entry[nameLength] != ' ') return nullptr;
  return entry + nameLength + 1;
}

const DbugHdrEntry* find_sheet(const char* sheetName) {
  // Record 0 is a bookend; the closing one has an empty name, which no sheet part equals.
  for (std::int32_t s = 1; s < numDbugHdr; ++s) {
    if (std::strcmp(_dbug_hdr[s].name, sheetName) == 0) return &_dbug_hdr[s];
  }
  return nullptr;
}

const DbugVarEntry* find_variable(const DbugHdrEntry& sheet, const char* restName) {
  if (sheet.first < 0 || sheet.last >= numDbugVar) return nullptr;
  for (std::int32_t v = sheet.first; v <= sheet.last; ++v) {
    if (std::strcmp(_dbug_var[v].name, restName) == 0) return &_dbug_var[v];
  }
  return nullptr;
}

// Where the value of a record lives, or null for a kind that is not handed out: tunables with a
// side effect must be written through the path that applies it.
void* value_address(const DbugVarEntry& var) {
  return var.kind == kKindPlain || var.kind == kKindTunable ? record_element(var) : nullptr;
}

// The answer of a lookup that found its record: the type check, then the write check, then the
// outputs.
std::int32_t found(char actual, bool canWrite, void* address, const char* group, char* type, std::int32_t writable,
                   void** value, const char** rateGroup) {
  if (type != nullptr) {
    if (*type == 0) *type = actual;
    if (*type != actual) return kLookupWrongTypeOrKind;
  }
  if (writable != 0 && !canWrite) return kLookupNotWritable;
  if (address == nullptr) return kLookupWrongTypeOrKind;
  if (value != nullptr) *value = address;
  if (rateGroup != nullptr) *rateGroup = group;
  return kLookupFound;
}

// A signal of a sheet that is not written yet, by its full name; its storage lies outside the
// variable table, and it is never a tunable.
const PendingVar* find_pending(const char* name) {
  for (std::int32_t p = 0; p < numPendingVar; ++p)
    if (std::strcmp(_pending_var[p].name, name) == 0) return &_pending_var[p];
  return nullptr;
}

std::int32_t pending_address(const char* name, char* type, std::int32_t writable, void** value,
                             const char** rateGroup) {
  const PendingVar* pending = name != nullptr ? find_pending(name) : nullptr;
  if (pending == nullptr) return kLookupNoSuchName;
  return found(pending->type, false, pending->address, pending->rateGroup, type, writable, value, rateGroup);
}

}  // namespace

std::int32_t parseCatBlkFld(const char* name, char (&sheet)[kSheetPartBytes],
                            char (&rest)[kRestPartBytes]) {
  sheet[0] = '\0';
  rest[0] = '\0';
  if (name == nullptr) return 0;
  const std::size_t nameLength = std::strlen(name);

  // A pin's outer name stands for the variable inside the instance that holds the pin's value.
  for (std::int32_t m = 0; m < numUserBlockOutputMappings; ++m) {
    const char* inner = pin_inner_name(name, nameLength, UserBlockOutputMappings[m]);
    if (inner == nullptr) continue;
    const void* point = std::memchr(inner, '.', strnlen(inner, kPinSheetSearch));
    if (point == nullptr) continue;
    const char* afterSheet = static_cast<const char*>(point);
    return store_parts(inner, static_cast<std::size_t>(afterSheet - inner), afterSheet + 1, sheet,
                       rest)
               ? 1
               : 0;
  }

  // Below an instance name the rest names a variable of the instance's sheet. The first instance
  // that fits wins, so names below a nested instance land in the enclosing one. A number no
  // instance takes yet has an empty name, which must not match a name starting with a point.
  for (std::int32_t u = 0; u < numUserBlockNames; ++u) {
    const char* instance = UserBlockNames[u];
    const std::size_t instanceLength = std::strlen(instance);
    if (instanceLength == 0) continue;
    if (std::strncmp(name, instance, instanceLength) != 0 || name[instanceLength] != '.') continue;
    char instanceSheet[kXdoprntArea + 1];
    const int length = QMIO_sprintf(instanceSheet, "_ub%d", u + 1);
    return store_parts(instanceSheet, static_cast<std::size_t>(length), name + instanceLength + 1,
                       sheet, rest)
               ? 1
               : 0;
  }

  const char* point = std::strchr(name, '.');
  if (point == nullptr) return 0;
  return store_parts(name, static_cast<std::size_t>(point - name), point + 1, sheet, rest) ? 1 : 0;
}

std::int32_t get_dbug_address(const char* name, char* type, std::int32_t writable, void** value,
                              const char** rateGroup) {
  char sheetName[kSheetPartBytes];
  char restName[kRestPartBytes];
  if (parseCatBlkFld(name, sheetName, restName) != 1) return pending_address(name, type, writable, value, rateGroup);
  const DbugHdrEntry* sheet = find_sheet(sheetName);
  const DbugVarEntry* var = sheet != nullptr && sheet->first <= sheet->last ? find_variable(*sheet, restName) : nullptr;
  if (var == nullptr) return pending_address(name, type, writable, value, rateGroup);

  return found(var->type, (var->flags & kFlagWritable) != 0, value_address(*var), var->rateGroup, type, writable,
               value, rateGroup);
}

void* record_element(const DbugVarEntry& var) {
  if (var.kind == kKindPlain) return var.address;
  switch (var.type) {
    case kTypeReal:
      return static_cast<const RealTunableRange*>(var.address)->value;
    case kTypeInt:
      return static_cast<const IntTunableRange*>(var.address)->value;
    case kTypeTime:
      return static_cast<const TimerTunableRange*>(var.address)->value;
    case kTypeBool:
    case kTypeString:
      return var.address;
    default:
      return nullptr;
  }
}

std::int32_t get_block_name(const void* address, char (&destination)[kFullNameBytes]) {
  destination[0] = '\0';
  // The empty records hold the null address and are not variables.
  std::int32_t found = -1;
  for (std::int32_t v = 0; v < numDbugVar; ++v) {
    if (_dbug_var[v].type != 0 && _dbug_var[v].address == address) {
      found = v;
      break;
    }
  }
  if (found < 0) return 0;

  // The closing bookend is not a sheet.
  for (std::int32_t s = 1; s < numDbugHdr - 1; ++s) {
    if (_dbug_hdr[s].last < found) continue;
    const std::size_t sheetLength = std::strlen(_dbug_hdr[s].name);
    const std::size_t restLength = std::strlen(_dbug_var[found].name);
    if (sheetLength + 1 + restLength >= sizeof destination) return 0;
    std::memcpy(destination, _dbug_hdr[s].name, sheetLength);
    destination[sheetLength] = '.';
    std::memcpy(destination + sheetLength + 1, _dbug_var[found].name, restLength + 1);
    return 0;
  }
  return 0;
}
