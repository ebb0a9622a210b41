// The fast log's print task: on a print request, once the capture has stopped, the ring goes to
// "DATALOG_FAST_DLOG<n>.log" through its .tmp file; the old file of that number is replaced only
// by a whole new one. Every failure, the .tmp that cannot be made included, is reported with
// event 3 and P_ERROR; a request prints once and waits to fall before it prints again.
#include <algorithm>
#include <cstdio>

#include "blocks/fastlogfields.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/board.h"
#include "image/kernel.h"
#include "logs/dlogfile.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/timevalue.h"

namespace {

constexpr std::int32_t kAppEventError = 3;
constexpr std::int32_t kFileNumbers = 5;
constexpr std::uint32_t kPollMs = 100;
constexpr std::uint32_t kYieldMs = 5;
const char* const kLogName = "DATALOG_FAST_DLOG_4560";
const char* const kConfigName = "<static configuration only>";

DataLogWriter writer;  // the task's own: its pending blocks never mix with the trend log's

template <FieldHandle Handle>
typename Handle::Value& word(void* const* fields, Handle h) {
  return BlockFrame{fields, 0}[h];
}

struct Print {
  void* const* fields;
  DataLogFileNames names;

  BoolWord& printing() const { return word(fields, fastlog::kPrinting); }
  bool aborted() const { return word(fields, fastlog::kAbort) == 1; }

  void fail(const char* message, std::int32_t progress) const {
    SendAppEvent(kAppEventError, message);
    DLogLocationVal1 = progress;
    AbandonDataLogFile(writer, names);
    word(fields, fastlog::kPError) = 1;
    printing() = 0;
  }
};

// Begins a print when one is asked for and the capture has stopped; the test of COLLECTING and
// the raising of PRINTING happen with no 10 ms pass in between.
bool begin(void* const* fields) {
  BoolWord& latch = word(fields, fastlog::kPrintLatch);
  if (word(fields, fastlog::kPrint) != 1) {
    latch = 0;
    return false;
  }
  const int key = vx::intLock();
  const bool go = word(fields, fastlog::kCollecting) == 0 && latch == 0;
  if (go) {
    latch = 1;
    word(fields, fastlog::kPrinting) = 1;
    word(fields, fastlog::kPError) = 0;
  }
  vx::intUnlock(key);
  return go;
}

// The channels after the head; false (with the print failed) at the first channel that did not
// reach the file or that found an abort.
bool writeChannels(const Print& p, std::int32_t firstLine, std::int32_t lines, std::int32_t interval) {
  std::int32_t ok = 1;
  for (int c = 0; c < kFastLogChannelCount; ++c) {
    if (c > 0 && c % 10 == 0) QMOS_SleepMillisec(kYieldMs);
    const FastLogChannel& ch = kFastLogChannels[c];
    const bool analog = c < fastlog::kRealChannels;
    const std::int32_t count = FastLogSampleCount(lines, ch.step);
    ok &= WriteCDFVarHeader(writer, ch.displayName, ch.tag, analog ? "A4" : "b",
                            static_cast<std::uint32_t>(10 * interval * ch.step), static_cast<std::uint32_t>(count), 0);
    const auto column = analog ? WriteCDFAnalogData : WriteCDFBooleanData;
    ok &= column(writer, DATALOG_FAST_DLOG_4560_SAptr, kFastLogLineWords, c, firstLine, lines, count, ch.step);
    if (ok != 1 || p.aborted()) {
      p.fail(analog ? "ERROR:  Error writing Analog data" : "ERROR:  Error writing Boolean data",
             analog ? kFastLogAnalogFailed : kFastLogBooleanFailed);
      return false;
    }
  }
  return true;
}

void print(void* const* fields) {
  Print p{fields, {}};
  DLogLocationVal1 = kFastLogBegun;
  const std::int32_t n = std::clamp(word(fields, fastlog::kFileNo), 1, kFileNumbers);
  char base[24];
  std::snprintf(base, sizeof base, "DATALOG_FAST_DLOG%d", static_cast<int>(n));
  // The bases are short fixed names: they always fit.
  static_cast<void>(MakeDataLogFileNames(base, p.names));
  if (DATALOG_FAST_DLOG_4560_SAptr == nullptr || DATALOG_FAST_DLOG_4560_LineOn == nullptr)
    return p.fail("ERROR:  No RAM for the DataLog print", kFastLogBegun);
  if (CreateDataLogTemp(writer, p.names) == 0) {
    vx::printf("Error opening DataLog File %s\n", p.names.temp);
    char message[40 + kDataLogNameBytes];
    std::snprintf(message, sizeof message, "ERROR:  Error opening DataLog File %s", p.names.temp);
    return p.fail(message, kFastLogBegun);
  }
  DLogLocationVal1 = kFastLogCreated;
  const bool full = word(fields, fastlog::kBufFull) == 1;
  const std::int32_t stopLine = *DATALOG_FAST_DLOG_4560_LineOn;
  const std::int32_t firstLine = full ? stopLine : 0;
  const std::int32_t lines = full ? static_cast<std::int32_t>(DATALOG_FAST_DLOG_4560_NumLines) : stopLine;
  const std::int32_t interval = std::max(word(fields, fastlog::kSampleInterval), 1);
  if (QMOS_DriveSpaceAvailable(FastLogRequiredBytes(lines, interval), 0) == 0)
    return p.fail("ERROR:  Insufficient memory space for DATA_LOG print file", kFastLogNoSpace);

  const TimeValue stopped = word(fields, fastlog::kStopTime);
  const DataLogHead head{kLogName, static_cast<std::int32_t>(stopped.sec), stopped.usec, kFastLogChannelCount,
                         kConfigName, -1};
  if (WriteDataLogHead(writer, head) != 1 || p.aborted())
    return p.fail("ERROR:  Error writing DATA_LOG print header", kFastLogHeadFailed);
  QMOS_SleepMillisec(kYieldMs);
  if (!writeChannels(p, firstLine, lines, interval)) return;
  // The close flushes the cache and syncs; only then does the new file replace the old one.
  if (!CommitDataLogFile(writer, p.names))
    return p.fail("ERROR:  Error closing DATA_LOG print file", DLogLocationVal1);
  p.printing() = 0;
  DLogLocationVal1 = kFastLogFinished;
}

}  // namespace

std::int32_t FastLogSampleCount(std::int32_t lines, std::int32_t step) {
  const std::int32_t capacity = static_cast<std::int32_t>(kFastLogLines);
  if (lines <= 0) return 0;
  if (step <= 1) return std::min(lines, capacity);
  const std::int32_t count = (lines + step - 1) / step;
  return count * step > capacity ? capacity / step : count;
}

std::uint32_t FastLogRequiredBytes(std::int32_t lines, std::int32_t sampleInterval) {
  const double share = static_cast<double>(lines) * 4222062.0 / 16300.0 / std::max(sampleInterval, 1);
  return 37024u + static_cast<std::uint32_t>(share);
}

void ReleaseFastLogPrintFile() { static_cast<void>(AbandonCutDataLogPrint(writer)); }

void FastLogPrintPoll() {
  void* const* fields = FastLogBlockFields();
  if (fields != nullptr && begin(fields)) print(fields);
}

void DATALOG_FAST_DLOG_4560(std::intptr_t) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepMillisec(1000);
  for (;;) {
    QMOS_SleepMillisec(kPollMs);
    FastLogPrintPoll();
  }
}
