// The writer's half of the event log: the task that appends the queued changes to the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/board.h"
#include "image/iosys.h"
#include "image/kernel.h"
#include "logs/eventlog.h"
#include "platform/calendar.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/timeofday.h"
#include "platform/xdoprnt.h"

namespace {

constexpr std::uint32_t kErrorEvent = 6;
constexpr std::uint32_t kPollMs = 10;
constexpr std::uint32_t kRetryMs = 2000;
constexpr int kNameBytes = 100;
// The one platform type that keeps application logs in a folder of its own.
constexpr std::int32_t kPlatformWithLogFolder = 10;
using LogFolderService = const char* (*)();

QueuedEvent ring[kEventRingSlots];

char logName[kNameBytes];
char olderName[kNameBytes];
std::int32_t openLog = 0;  // the file while a batch has it open, for the stop that deletes the task

bool ringEmpty() { return LogEventHead == LogEventTail; }

void chooseNames() {
  std::strcpy(logName, kEventLogName);
  std::strcpy(olderName, kEventLogOlderName);
  if (platform_type != kPlatformWithLogFolder) return;
  auto folderOf = reinterpret_cast<LogFolderService>(QMOS_FindSymbol("QNPath_GetApplicationLogPath"));
  const char* folder = folderOf != nullptr ? folderOf() : nullptr;
  if (folder == nullptr) return;
  char path[kQmosPathSize];
  if (QMOS_pathCat(folder, kEventLogName, path) == 0 && std::strlen(path) < sizeof logName)
    std::strcpy(logName, path);
  if (QMOS_pathCat(folder, kEventLogOlderName, path) == 0 && std::strlen(path) < sizeof olderName)
    std::strcpy(olderName, path);
}

// The console line and event 6 of a file failure.
void reportFileError(const char* format) {
  char text[kXdoprntArea + 1];
  QMIO_sprintf(text, format, logName);
  SendAppEvent(kErrorEvent, text);
  vx::printf("%s\n", text);
}

// One line of the file into a buffer of kXdoprntArea + 1 bytes; its length.
int formatLine(char* buffer, const QueuedEvent& event) {
  CalendarTime c{};
  tohms(event.time.sec, &c);
  const int ms = static_cast<int>(event.time.usec / 1000u);
  // The runtime's engine keeps a field's width and marks a wider number ("*00" for 1000): a time
  // whose microseconds reach a whole second prints its milliseconds in full instead.
  const char* format = ms < 1000 ? "%d-%s-%02d %02d:%02d:%02d.%03d,%s\n" : "%d-%s-%02d %02d:%02d:%02d.%d,%s\n";
  return QMIO_sprintf(buffer, format, c.year, ToMonthString(c.month), c.day, c.hour, c.minute, c.second, ms,
                      event.descriptor);
}

bool writeText(std::int32_t file, const char* text, int length) { return QMOS_WriteFile(file, text, length) == 1; }

// A line that a full or failing disk cut short leaves its start at the end of the file, and the
// line is written again whole: the batch begins on a line of its own, so that the fragment and the
// retried line never fuse into one record. A file whose last byte cannot be read gets the line
// feed too: an empty line costs a reader less than two records in one. False when the file could
// not be positioned or the line feed written.
bool startOnOwnLine(std::int32_t file) {
  const off_t end = vx::lseek(file, 0, SEEK_END);
  if (end < 0) return false;
  if (end == 0) return true;
  char last = 0;
  const bool read = vx::lseek(file, end - 1, SEEK_SET) == end - 1 && vx::read(file, &last, 1) == 1;
  if (vx::lseek(file, 0, SEEK_END) != end) return false;
  return (read && last == '\n') || writeText(file, "\n", 1);
}

std::int32_t after(std::int32_t slot) { return slot + 1 == kEventRingSlots ? 0 : slot + 1; }

// Up to one batch from the tail on; the slot after the last line written. A write that fails is
// told, and its entry stays queued.
std::int32_t writeBatch(std::int32_t file, bool* failed) {
  char line[kXdoprntArea + 1];
  std::int32_t slot = LogEventTail;
  for (std::int32_t n = 0; n < kEventBatchLines && slot != LogEventHead; ++n, slot = after(slot)) {
    if (!writeText(file, line, formatLine(line, pLatchAEqueue[slot]))) {
      reportFileError("Error writing to \"%s\" file!");
      *failed = true;
      break;
    }
  }
  return slot;
}

void restoreLostCount(std::int32_t lost) {
  const int key = vx::intLock();
  LogEventLostEvents += lost;
  vx::intUnlock(key);
}

// Once the batch has drained the ring: one line for the changes that found it full or missing.
// The count written. A count line that does not reach the file whole fails the batch like a line
// of an entry, and the count is kept for the next batch: the only trace of the lost changes must
// not go with no word.
std::int32_t writeLostCount(std::int32_t file, std::int32_t next, bool* failed) {
  const int key = vx::intLock();
  const std::int32_t lost = next == LogEventHead ? LogEventLostEvents : 0;
  if (lost > 0) LogEventLostEvents = 0;
  vx::intUnlock(key);
  if (lost <= 0) return 0;
  char line[kXdoprntArea + 1];
  if (writeText(file, line, QMIO_sprintf(line, "%d LATCH_AE events were not captured in \"%s\"\n", lost, logName)))
    return lost;
  restoreLostCount(lost);
  reportFileError("Error writing to \"%s\" file!");
  *failed = true;
  return 0;
}

}  // namespace

const char* ToMonthString(std::int32_t month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
}

void ReleaseEventLogFile() {
  // The batch's lines are not looked at again: the ring goes with the stop.
  if (openLog != 0) static_cast<void>(QMOS_CloseFile(openLog));
  openLog = 0;
}

void LogEventMonitor(std::intptr_t) {
  const int key = vx::intLock();
  std::memset(ring, 0, sizeof ring);
  LogEventHead = LogEventTail = 0;
  pLatchAEqueue = ring;
  vx::intUnlock(key);
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  chooseNames();

  bool failing = false;
  // A count line that failed is written by the next batch, also when no entry waits by then.
  bool countOwed = false;
  for (;;) {
    if (ringEmpty() && !countOwed) {
      QMOS_SleepMillisec(failing ? kRetryMs : kPollMs);
      continue;
    }
    const std::int32_t file = QMOS_OpenLogFileForAppending(logName, olderName, kEventLogLimitKiB);
    if (file == 0) {
      // Once per series of failures: a file that stays shut must not flood the console and the
      // platform's event list every 2 s.
      if (!failing) reportFileError("Error opening \"%s\" file!");
      failing = true;
      QMOS_SleepMillisec(kRetryMs);
      continue;
    }
    openLog = file;
    failing = false;
    std::int32_t next = LogEventTail;
    if (startOnOwnLine(file)) {
      next = writeBatch(file, &failing);
    } else {
      reportFileError("Error writing to \"%s\" file!");
      failing = true;
    }
    const std::int32_t lost = failing ? 0 : writeLostCount(file, next, &failing);
    // A new file gathers its lines in the write cache, which reaches the disk only at the close:
    // a batch whose close fails stays queued, so that a line may be written twice but never lost.
    const bool closed = QMOS_CloseFile(file) == 1;
    openLog = 0;
    if (closed) {
      LogEventTail = next;
    } else {
      if (!failing) reportFileError("Error writing to \"%s\" file!");
      failing = true;
      restoreLostCount(lost);
    }
    countOwed = failing && LogEventLostEvents > 0;
    QMOS_SleepMillisec(failing ? kRetryMs : kPollMs);
  }
}
