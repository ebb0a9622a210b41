#include "data/nvlog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/persist_names.h"
#include "image/board.h"
#include "platform/appevent_link.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

float _NVlogBuffer[kNvLogSlots];
std::int32_t _NumNvValues = 0;
std::int32_t _NVnumWrites = 0;
std::int32_t ExistingNVFile = 0;
const char* const NV_BIN_HEADER = "NVLog Variables Save File (Binary Format)";

namespace {

constexpr std::uint32_t kEventError = 6;
constexpr std::int32_t kLastSlot = kNvLogSlots - 1;
// Two heading lines of at most 150 bytes, the two numbers and every slot.
constexpr std::int32_t kMostBytes = 2 * 150 + 8 + 4 * kNvLogSlots;

using SyncRunning = int (*)();
using SyncBlock = void (*)();

void report(const char* console, const char* event) {
  vx::printf("%s\n", console);
  RaiseAppEvent(kEventError, event);
}

PersistFileNames names() { return persistFileNames(".nlg"); }

// What a save holds while it runs, for the stop that may delete the saving task inside it: in
// real time the close gives the processor up while the disk syncs, and so does the wait for the
// platform's synchronisation.
struct SaveHolds {
  SyncBlock unblock = nullptr;  // owed to the platform, whose folder synchronisation is held off
  bool temp = false;            // the .tmp may be on the disk
  std::int32_t file = 0;        // the .tmp, while it is open
};
SaveHolds holds;

void secondLine(char (&line)[160]) {
  std::snprintf(line, sizeof line, "Application \"%.39s\" CODER-generated %.39s\n", uvAppName, _uvMOEDATE);
}

// NoFile: the disk answered that there is none; Unopened: the log could not be opened, and may be
// there all the same.
enum class Parse { Ok, NoFile, Unopened, Heading, NumValues, Count, Range, Values };

// A log as read whole: n and the count, and where its slots begin.
struct Log {
  std::int32_t n = 0;
  std::int32_t count = 0;
  std::int32_t missingSlot = 0;  // with Parse::Values: the first slot the file lacks
  std::vector<std::uint8_t> bytes;
  std::size_t slots = 0;
};

Parse parseLog(Log& log) {
  const PersistFileNames n = names();
  bool gone = false;
  const std::int32_t handle = openToRead(n.file, &gone);
  if (handle == 0) return gone ? Parse::NoFile : Parse::Unopened;
  log.bytes.resize(kMostBytes + 1);
  const std::int32_t got = QMOS_ReadFileBytes(handle, log.bytes.data(), kMostBytes + 1);
  closeAfterReading(handle);
  log.bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  const std::uint8_t* data = log.bytes.data();
  const std::size_t size = log.bytes.size();
  // The first line names the log's format; the second (the build) is skipped.
  const std::size_t first = std::strlen(NV_BIN_HEADER);
  if (size <= first || std::memcmp(data, NV_BIN_HEADER, first) != 0 || data[first] != '\n') return Parse::Heading;
  const void* end = std::memchr(data + first + 1, '\n', size - first - 1);
  if (!end) return Parse::Heading;
  std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data) + 1;
  if (size - at < 4) return Parse::NumValues;
  log.n = static_cast<std::int32_t>(be::get32(data + at));
  if (size - at < 8) return Parse::Count;
  log.count = static_cast<std::int32_t>(be::get32(data + at + 4));
  at += 8;
  if (log.n < 0 || log.n > kLastSlot) return Parse::Range;
  log.slots = at;
  const std::size_t want = 4 * static_cast<std::size_t>(log.n + 1);
  if (size - at < want) {
    log.missingSlot = static_cast<std::int32_t>((size - at) / 4);
    return Parse::Values;
  }
  if (size - at > want) return Parse::Range;  // more than it announces: not this log's layout
  return Parse::Ok;
}

// Set while a log that no save may replace holds the log's name: a refused log that could not be
// kept aside, or one a start's read could not open, which may hold good values.
enum class Held { None, Refused, Unopened };
Held held = Held::None;

Parse readLog(Log& log) {
  const Parse parsed = parseLog(log);
  // A log the disk says is gone holds nothing to keep, and one that reads whole is no refused copy.
  // A log the start could not open stays held though a later read opens it: the start has loaded
  // nothing from it into the values it missed, and the next save would write those over it.
  if (parsed == Parse::NoFile || (parsed == Parse::Ok && held == Held::Refused)) held = Held::None;
  return parsed;
}

// A start read (EEget) that cannot open the log loads nothing from it: the next save would write
// its empty values over the log, so the log stays until a save can move it aside. Said once, not
// per value.
void holdUnopened() {
  if (held != Held::None) return;
  held = Held::Unopened;
  const char* const text = "NVLog file cannot be opened; a save keeps it aside before writing";
  report(text, text);
}

float slotOf(const Log& log, std::int32_t k) { return be::getWord<float>(log.bytes.data() + log.slots + 4 * k); }

// What a load read as 0 in place of the file's: slots that are not finite numbers, and a negative
// save count. The condition monitor restores its counters, peaks and odometers from the slots, and a
// not-a-number there would stay one through every sum and comparison after it.
struct Repairs {
  std::int32_t slots = 0;      // not finite
  std::int32_t firstSlot = 0;  // the lowest of them
  std::int32_t count = 0;      // the file's, when negative
};

Repairs repairsOf(const Log& log) {
  Repairs r;
  for (std::int32_t k = log.n; k >= 0; --k)
    if (!std::isfinite(slotOf(log, k))) {
      ++r.slots;
      r.firstSlot = k;
    }
  r.count = log.count < 0 ? log.count : 0;
  return r;
}

// One report for a load, as a refused log's: a console line and an event with its text.
void reportRepairs(const Repairs& r) {
  if (r.slots == 0 && r.count == 0) return;
  char slots[80] = "";
  char count[64] = "";
  if (r.slots == 1)
    std::snprintf(slots, sizeof slots, "value%d is not a finite number", static_cast<int>(r.firstSlot));
  else if (r.slots > 1)
    std::snprintf(slots, sizeof slots, "%d values are not finite numbers (the first value%d)",
                  static_cast<int>(r.slots), static_cast<int>(r.firstSlot));
  if (r.count < 0) std::snprintf(count, sizeof count, "the save count %d is negative", static_cast<int>(r.count));
  char text[192];
  std::snprintf(text, sizeof text, "NVLog file: %s%s%s; read as 0", slots, r.slots > 0 && r.count < 0 ? " and " : "",
                count);
  report(text, text);
}

void loadSlots(const Log& log) {
  for (std::int32_t k = 0; k <= log.n; ++k) {
    const float v = slotOf(log, k);
    _NVlogBuffer[k] = std::isfinite(v) ? v : 0.0f;
  }
}

std::int32_t countOf(const Log& log) { return log.count < 0 ? 0 : log.count; }

// Reports a refused log as the readers do, and keeps it aside so that the next save cannot take
// the only copy of its values.
void refuse(Parse why, const Log& log) {
  switch (why) {
    case Parse::Heading:
      report("Error in ReadNVLogTable(heading)", "Error in ReadNVLogTable(heading)");
      break;
    case Parse::NumValues:
      report("Error in ReadNVLogTable(num_values)", "Error in ReadNVLogTable(num_values)");
      break;
    case Parse::Count: report("Error in ReadNVLogTable(count)", "Error in ReadNVLogTable(count)"); break;
    case Parse::Range: report("Error in ReadNVLogTable(buffer)", "Error in ReadNVLogTable(buffer)"); break;
    case Parse::Values: {
      char line[64];
      std::snprintf(line, sizeof line, "Error in ReadNVLogTable(value%d)", log.missingSlot);
      report(line, "Error in ReadNVLogTable(value)");
      break;
    }
    default: return;
  }
  const PersistFileNames n = names();
  char text[128];
  char keptAs[kPersistNameBytes];
  held = keepFileAside(n, keptAs) ? Held::None : Held::Refused;
  if (held == Held::None)
    std::snprintf(text, sizeof text, "NVLog file refused, kept as %s", keptAs);
  else
    std::snprintf(text, sizeof text, "NVLog file refused; it could not be kept aside");
  report(text, text);
}

// A log held in place (above) may be the only copy of its values: a save moves it first, and when
// it still cannot be moved, the save gives up rather than replace it.
bool nameFreeForSave(const PersistFileNames& n) {
  if (held == Held::None) return true;
  const char* const what = held == Held::Refused ? "NVLog file refused" : "NVLog file the start could not open";
  char keptAs[kPersistNameBytes];
  char text[128];
  switch (moveRefusedAside(n, keptAs)) {
    case RefusedFile::Gone: break;
    case RefusedFile::KeptAside:
      std::snprintf(text, sizeof text, "%s, kept as %s", what, keptAs);
      report(text, text);
      break;
    case RefusedFile::InPlace:
      std::snprintf(text, sizeof text, "%s; it could not be kept aside and is not replaced", what);
      report(text, text);
      return false;
  }
  held = Held::None;
  return true;
}

// The save proper, between the platform's block and unblock of its folder synchronisation.
std::int32_t save(std::int32_t index) {
  const PersistFileNames n = names();
  if (!nameFreeForSave(n)) return 0;
  const std::int32_t handle = QMOS_CreateFileWrite(n.temp);
  if (handle == 0) {
    char line[96];
    std::snprintf(line, sizeof line, "Error opening NVlog FileName %s", n.temp);
    report(line, line);
    return 0;
  }
  holds.file = handle;
  holds.temp = true;
  // Every save that got its temporary file counts, also one that then fails: the count says how
  // often the log was written at, and the file holds the count of the save that put it in place.
  // A file may bring any count; one at the top of the range stays there.
  if (_NVnumWrites < std::numeric_limits<std::int32_t>::max()) ++_NVnumWrites;
  const std::int32_t count = _NVnumWrites;
  char second[160];
  secondLine(second);
  const std::int32_t values = index < 0 ? 0 : index + 1;
  const std::uint32_t bytes = static_cast<std::uint32_t>(std::strlen(NV_BIN_HEADER) + 1 + std::strlen(second) + 8 + 4 * values);
  auto abandon = [&] {
    static_cast<void>(QMOS_CloseFile(handle));
    holds.file = 0;
    abandonTemporary(0, n.temp);
    return 0;
  };
  if (QMOS_DriveSpaceAvailable(bytes + 256, 0) != 1) {
    RaiseAppEvent(kEventError, "Insufficient memory space for NVLog file");
    return abandon();
  }
  char first[64];
  std::snprintf(first, sizeof first, "%s\n", NV_BIN_HEADER);
  if (QMOS_WriteFile(handle, first, static_cast<std::int32_t>(std::strlen(first))) != 1 ||
      QMOS_WriteFile(handle, second, static_cast<std::int32_t>(std::strlen(second))) != 1) {
    report("Error in WriteEETable Heading", "Error in WriteEETable Heading");
    return abandon();
  }
  std::uint8_t word[4];
  be::put32(word, static_cast<std::uint32_t>(index));
  if (QMOS_WriteFile(handle, word, 4) != 1) {
    report("Error in WriteNVlogTable(num_vars)", "Error in WriteNVlogTable(num_vars)");
    return abandon();
  }
  be::put32(word, static_cast<std::uint32_t>(count));
  if (QMOS_WriteFile(handle, word, 4) != 1) {
    report("Error in WriteNVlogTable(Count)", "Error in WriteNVlogTable(Count)");
    return abandon();
  }
  for (std::int32_t k = 0; k < values; ++k) {
    be::putWord(word, _NVlogBuffer[k]);
    if (QMOS_WriteFile(handle, word, 4) != 1) {
      report("Error in WriteEETable(REAL)", "Error in WriteEETable(REAL)");
      return abandon();
    }
  }
  // Closing makes the log durable before it takes the old log's place in one rename.
  const std::int32_t closed = QMOS_CloseFile(handle);
  holds.file = 0;
  if (closed != 1) {
    char line[96];
    std::snprintf(line, sizeof line, "Error flushing file %s", n.temp);
    report(line, line);
    abandonTemporary(0, n.temp);
    return 0;
  }
  ExistingNVFile = QMOS_RenameFile(n.temp, n.file) == 1 ? 1 : 0;
  if (ExistingNVFile == 0) {
    abandonTemporary(0, n.temp);
    return 0;
  }
  return 1;
}

}  // namespace

std::int32_t EElog(std::int32_t index, std::int32_t saveFlag, double value) {
  auto syncRunning = reinterpret_cast<SyncRunning>(QMOS_FindSymbol("DirectorySyncRunning"));
  auto block = reinterpret_cast<SyncBlock>(QMOS_FindSymbol("VxBlockSynchronization_4"));
  auto unblock = reinterpret_cast<SyncBlock>(QMOS_FindSymbol("VxUnblockSynchronization_4"));
  if (index < -1 || index > kLastSlot) return 0;
  if (index >= 0) _NVlogBuffer[index] = static_cast<float>(value);
  if (saveFlag == 0) return 0;
  if (block) {
    block();
    holds.unblock = unblock;
  }
  if (syncRunning)
    while (syncRunning() != 0) QMOS_SleepMillisec(1);
  const std::int32_t result = save(index);
  holds.temp = false;  // renamed into place or deleted
  holds.unblock = nullptr;
  if (unblock) unblock();
  return result;
}

void ForgetNvLogHold() { held = Held::None; }

void AbandonCutNvLogSave() {
  if (holds.temp) abandonTemporary(holds.file, names().temp);
  if (holds.unblock != nullptr) holds.unblock();
  holds = {};
}

float EEget(std::int32_t index) {
  Log log;
  const Parse parsed = readLog(log);
  if (parsed == Parse::NoFile || parsed == Parse::Unopened) {
    if (parsed == Parse::Unopened) holdUnopened();
    ExistingNVFile = 0;
    return 0.0f;
  }
  ExistingNVFile = 1;
  if (parsed != Parse::Ok) {
    refuse(parsed, log);
    return 0.0f;
  }
  loadSlots(log);
  // Each read loads the whole file, and the condition monitor's start reads it once per value and
  // the count last: the count's read tells of the whole log, so that a start tells of it once.
  if (index == -1) {
    reportRepairs(repairsOf(log));
    _NVnumWrites = countOf(log);
    return static_cast<float>(_NVnumWrites);
  }
  if (index < 0 || index > log.n) return 0.0f;
  return _NVlogBuffer[index];
}

void NVLogReadBuffer() {
  _NumNvValues = 0;
  ExistingNVFile = 0;
  Log log;
  const Parse parsed = readLog(log);
  // No start of the application reads here (the condition monitor's start reads through EEget): a
  // log this read cannot open is not held, so that a passing failure moves no good log aside.
  if (parsed == Parse::NoFile || parsed == Parse::Unopened) return;
  if (parsed != Parse::Ok) {
    refuse(parsed, log);
    return;
  }
  loadSlots(log);
  reportRepairs(repairsOf(log));
  _NVnumWrites = countOf(log);
  _NumNvValues = log.n;
  ExistingNVFile = 1;
}

float NVLogReadBufferElement(std::int32_t index) {
  if (ExistingNVFile == 0 || index < 0 || index > _NumNvValues) return 0.0f;
  return _NVlogBuffer[index];
}

std::int32_t NVLogReadTable() {
  Log log;
  const Parse parsed = readLog(log);
  if (parsed == Parse::Range && log.n < 0) return log.n + 1;
  if (parsed != Parse::Ok) return -1;
  loadSlots(log);
  return log.n + 1;
}

std::int32_t GetCountNumWrites() { return _NVnumWrites; }
