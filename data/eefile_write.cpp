// Writing the EE file: under its temporary name first, renamed over the old file only once the
// whole file is on the disk.
#include <cstdio>
#include <cstring>

#include "data/byteorder.h"
#include "data/eefile_parts.h"
#include "image/drivespace.h"
#include "platform/appevent_link.h"
#include "platform/qmosfile.h"

using namespace eefile;

std::int32_t WriteEEFileHeading(std::int32_t handle, std::int32_t mode, std::int32_t measure) {
  char first[kHeadingLineBytes];
  char second[kHeadingLineBytes];
  std::snprintf(first, sizeof first, "%s\n", mode == kEeModeBinary ? EE_BIN_HEADER : EE_TXT_HEADER);
  secondHeadingLine(second);
  std::strcat(second, "\n");  // the line leaves room: names and date are bounded
  const auto firstBytes = static_cast<std::int32_t>(std::strlen(first));
  const auto secondBytes = static_cast<std::int32_t>(std::strlen(second));
  if (measure == 1) return firstBytes + secondBytes;
  if (QMOS_WriteFile(handle, first, firstBytes) != 1) {
    report(kEventError, "Error in WriteEETable Heading (FirstLine FileMode)");
    return 1;
  }
  if (QMOS_WriteFile(handle, second, secondBytes) != 1) {
    report(kEventError, "Error in WriteEETable Heading (SecondLine _uvAppName _uvMOEDATE)");
    return 1;
  }
  return 0;
}

namespace {

constexpr std::int32_t kWritePauseEvery = 199;

std::int64_t neededBytes(const EeInitEntry* table) {
  std::int64_t words = 0, strings = 0, dates = 0, structures = 0;
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    switch (typeCode(*e)) {
      case kEeReal:
      case kEeInteger:
      case kEeBoolean:
      case kEeTimer: ++words; break;
      case kEeString: ++strings; break;
      case kEeMoeDate: ++dates; break;
      case kEeStructure: structures += eeFieldBytes(e->type); break;
      default: break;
    }
  }
  return 460 + 4 * words + 40 * strings + 28 * dates + structures + WriteEEFileHeading(0, kEeModeBinary, 1) +
         4 * static_cast<std::int64_t>(getCurvesCount());
}

// The failed file goes; the old one stays as it was.
std::int32_t abandon(std::int32_t handle, const char* temp) {
  abandonTemporary(handle, temp);
  return 0;
}

bool writeValues(std::int32_t handle, const EeInitEntry* table) {
  WalkPauses pauses(kWritePauseEvery);
  std::uint8_t field[256];
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    pauses.beforeRecord();
    const std::int32_t bytes = eeFieldBytes(e->type);
    if (bytes == 0) continue;
    encodeLive(*e, field);
    if (QMOS_WriteFile(handle, field, bytes) != 1) {
      char text[64];
      std::snprintf(text, sizeof text, "Error in WriteEETable(%s)", typeName(typeCode(*e)));
      report(kEventError, text);
      return false;
    }
    // The saved image stands for what the file holds, and the live value may have moved since the
    // pass compared it: a value that changed in between and is later taken back would otherwise
    // match its saved copy and never reach the file again. A failed save is written anew anyway.
    if (typeCode(*e) != kEeMoeDate) decodeToSaved(*e, field);
  }
  return true;
}

// A new application's access codes of every service task, and its identifiers.
void takeDefaults() {
  static const char* const kDefaultIds[kEeIdCount] = {"Dflt Config ID", "Dflt Control ID", "NoVal",
                                                      "NoVal",          "NoVal",           "NoVal"};
  for (int t = 0; t < kNumServTasks; ++t)
    for (int level = 0; level < kAccessLevels; ++level) kCodeTables[level][t] = eeDefaultAccessCodes[level];
  for (int i = 0; i < kEeIdCount; ++i) {
    std::memset(kIds[i].live, 0, kStoreStringBytes);
    std::strcpy(kIds[i].live, kDefaultIds[i]);
  }
}

bool writeSystemInformation(std::int32_t handle, bool fresh) {
  bool ok = true;
  for (int t = 0; t < kNumServTasks && ok; ++t) {
    std::uint8_t codes[2 * kAccessLevels];
    for (int level = 0; level < kAccessLevels; ++level) be::put16(codes + 2 * level, kCodeTables[level][t]);
    ok = QMOS_WriteFile(handle, codes, sizeof codes) == 1;
  }
  for (int i = 0; i < kEeIdCount && ok; ++i) {
    std::uint8_t field[kEeIdBytes];
    idField(kIds[i].live, field);
    ok = QMOS_WriteFile(handle, field, kEeIdBytes) == 1;
    std::memcpy(kIds[i].old, field, kEeIdBytes);
  }
  if (!ok) return false;
  // The curve points come last and report each failed point themselves; the rest of the file is
  // whole, the reader takes a short curve area and reports it, so the save goes on to its rename.
  static_cast<void>(UpdatePersistantCurves(fresh ? 2 : 0, handle));
  return true;
}

}  // namespace

std::int32_t WriteEETable(std::int32_t mode, std::int32_t fresh, const EeInitEntry* table) {
  const PersistFileNames n = eeNames();
  // The defaults come before any file work: a fresh file that does not reach the disk is owed, and
  // the save that writes it later writes the live codes and identifiers, so without them now the
  // application would run, and stay, without its access codes.
  if (mode == kEeModeBinary && fresh == 1) takeDefaults();
  if (!nameFreeForSave()) return 0;
  const std::int64_t needed = neededBytes(table);
  const std::int32_t handle = QMOS_CreateFileWrite(n.temp);
  if (handle == 0) {
    reportNamed(kEventError, "Error opening EE FileName ", n.temp);
    return 0;
  }
  if (vx::QMDriveSpaceAvailable(static_cast<std::uint32_t>(needed)) != 0) {
    RaiseAppEvent(kEventError, "Insufficient memory space for EE date file");
    char text[64];
    std::snprintf(text, sizeof text, "%i bytes are needed", static_cast<int>(needed));
    RaiseAppEvent(kEventError, text);
    return abandon(handle, n.temp);
  }
  if (WriteEEFileHeading(handle, mode, 0) != 0) return abandon(handle, n.temp);
  if (mode == kEeModeBinary) {
    if (!writeValues(handle, table)) return abandon(handle, n.temp);
    if (!writeSystemInformation(handle, fresh == 1)) {
      report(kEventError, "Error in WriteEETable(system information)");
      return abandon(handle, n.temp);
    }
  }
  // Closing makes the file durable before it may take the old file's place.
  if (QMOS_CloseFile(handle) != 1) {
    reportNamed(kEventError, "Error closing EE file ", n.temp);
    return abandon(0, n.temp);
  }
  // The rename replaces the old file in one step: there is never a moment without a whole file.
  if (QMOS_RenameFile(n.temp, n.file) != 1) {
    reportNamed(kEventError, "Error renaming EE file ", n.temp);
    return abandon(0, n.temp);
  }
  return 1;
}
