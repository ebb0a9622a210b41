// Reading the EE file: its heading lines and its body into the saved image.
#include <cstring>
#include <vector>

#include "data/byteorder.h"
#include "data/eefile_parts.h"
#include "platform/qmosfile.h"

using namespace eefile;

std::int32_t hGetLine(std::int32_t handle, char* line, std::int32_t size) {
  if (!line || size <= 0) return 1;
  std::int32_t stored = 0;
  for (;;) {
    char c;
    if (QMOS_ReadFile(handle, &c, 1) != 1) {
      line[stored] = '\0';
      return 1;
    }
    if (c == '\n') {
      line[stored] = '\0';
      return 0;
    }
    if (c == '\r') continue;
    if ((c == ' ' || c == '\t') && stored == 0) continue;
    if (stored < size - 1) line[stored++] = c;  // a longer line cannot match a heading
  }
}

std::int32_t ReadValidateEEFileHeading(std::int32_t handle) {
  char line[kHeadingLineBytes];
  // A line cut short by the end of the file is compared all the same: it can match no heading.
  static_cast<void>(hGetLine(handle, line, sizeof line));
  std::int32_t mode = 0;
  if (std::strcmp(line, EE_BIN_HEADER) == 0)
    mode = kEeModeBinary;
  else if (std::strcmp(line, EE_TXT_HEADER) == 0)
    mode = kEeModeText;
  if (mode == 0) {
    report(kEventInformation, "Error in ReadValidateEEFileHeading (Cannot read FileMode marker)");
    return 0;
  }
  char expected[kHeadingLineBytes];
  secondHeadingLine(expected);
  static_cast<void>(hGetLine(handle, line, sizeof line));
  if (std::strcmp(line, expected) != 0) {
    report(kEventInformation, "Error in ReadValidateEEFileHeading (Invalid ApplicationName or CoderDate)");
    return 0;
  }
  return mode;
}

namespace {

void noUsableFile() { _eeMOEDATE[0] = '\0'; }

// The body after the heading up to the curve points, whole, or nothing: a file whose size does not
// fit the table was written for another table or was cut short, and none of it may reach the
// values. Only the curve points at the end may fall short: a save goes on past a failed point, and
// the reader reports the points it lacks.
bool readBody(std::int32_t handle, const EeInitEntry* table, std::vector<std::uint8_t>& body) {
  std::uint32_t size = 0;
  const std::int64_t heading = WriteEEFileHeading(0, kEeModeBinary, 1);
  const std::int64_t whole = bodyBytes(table);
  const std::int64_t fixed = whole - 4 * static_cast<std::int64_t>(getCurvesCount());
  if (QMOS_GetFileSize(handle, &size) != 1) return false;
  if (static_cast<std::int64_t>(size) < heading + fixed || static_cast<std::int64_t>(size) > heading + whole)
    return false;
  body.resize(static_cast<std::size_t>(fixed));
  return QMOS_ReadFile(handle, body.data(), static_cast<std::int32_t>(fixed)) == 1;
}

// A file whose heading names this build was written with this build's date in its date record: one
// whose date differs is damaged, and taking it as another build's would give its values up and
// write a fresh file over the only copy. The date is compared as text, up to its end, as the start
// compares it; the padding after it is read by nothing.
bool holdsThisBuildsDate(const EeInitEntry* table, const std::vector<std::uint8_t>& body) {
  const std::uint8_t* at = body.data();
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    const std::int32_t bytes = eeFieldBytes(e->type);
    if (typeCode(*e) == kEeMoeDate) {
      std::uint8_t written[kMoeDateBytes];
      encodeLive(*e, written);
      const std::size_t text =
          std::min<std::size_t>(strnlen(reinterpret_cast<const char*>(written), kMoeDateBytes - 1) + 1, kMoeDateBytes - 1);
      if (std::memcmp(at, written, text) != 0) return false;
    }
    at += bytes;
  }
  return true;
}

}  // namespace

void ReadEETable(const EeInitEntry* table) {
  const PersistFileNames n = eeNames();
  forgetRefusedFile();
  bool gone = false;
  const std::int32_t handle = openToRead(n.file, &gone);
  if (handle == 0) {
    if (gone)
      reportNamed(kEventInformation, "Initializing EE: No existing save-file: ", n.file);
    else
      holdUnopened();  // the file may be there: the fresh file must not take its place
    noUsableFile();
    return;
  }
  const std::int32_t mode = ReadValidateEEFileHeading(handle);
  if (mode != kEeModeBinary) {
    closeAfterReading(handle);
    if (mode == 0) {
      keepAside("the save-file belongs to another application or build");
      reportNamed(kEventInformation, "Initializing EE: Creating new save-file: ", n.file);
      noUsableFile();
    } else {
      // A text file holds no values: the application starts as new, and the file gives way to a
      // fresh one without being lost.
      keepAside("the save-file holds no values (text format)");
      noUsableFile();
    }
    return;
  }
  std::vector<std::uint8_t> body;
  const bool whole = readBody(handle, table, body) && holdsThisBuildsDate(table, body);
  // Reading the curve points reports each point that is missing; it has nothing to tell the load.
  if (whole) static_cast<void>(UpdatePersistantCurves(1, handle));
  closeAfterReading(handle);
  if (!whole) {
    keepAside("the save-file does not fit this application's values (damaged or cut short)");
    reportNamed(kEventInformation, "Initializing EE: Creating new save-file: ", n.file);
    noUsableFile();
    return;
  }

  const std::uint8_t* at = body.data();
  for (const EeInitEntry* e = table; e->type != kEeEnd; ++e) {
    const std::int32_t bytes = eeFieldBytes(e->type);
    if (bytes == 0) continue;
    if (typeCode(*e) == kEeMoeDate) {
      std::memcpy(_eeMOEDATE, at, kMoeDateBytes);
      _eeMOEDATE[kMoeDateBytes - 1] = '\0';
    } else {
      decodeToSaved(*e, at);
    }
    at += bytes;
  }
  for (int t = 0; t < kNumServTasks; ++t)
    for (std::uint16_t* codes : kCodeTables) {
      codes[t] = be::get16(at);
      at += 2;
    }
  for (const IdPair& id : kIds) {
    std::memset(id.live, 0, kStoreStringBytes);
    std::memcpy(id.live, at, kEeIdBytes - 1);
    std::memcpy(id.old, id.live, kEeIdBytes);
    at += kEeIdBytes;
  }
}
