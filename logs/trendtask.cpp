// The trend-log task "DATA_LOG_M": every 100 ms it follows the sheet's start, stop and print
// gates, has the rings laid out for a new run, and prints the recording (or, in continuous mode,
// each completed half) into a data-log file under its slot name. A print goes to a .tmp file that
// replaces the previous .log only when every part was written; any failure keeps the old file,
// sets P_ERROR and raises event 3.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/board.h"
#include "logs/dlogfile.h"
#include "logs/trendlog.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"


namespace {

constexpr std::int32_t kFreeSpaceStep = 0x12341111, kHeadStep = 0x12342222, kStaticStep = 0x12343333,
                       kDynamicStep = 0x12344444;
constexpr const char* kTypeNames[kTrendTypes] = {"A4", "I4", "b"};
constexpr const char* kStaticLists[kTrendTypes] = {
    "ERROR:  Error writing DATA_LOG_M statically configured analog values",
    "ERROR:  Error writing DATA_LOG_M statically configured integer values",
    "ERROR:  Error writing DATA_LOG_M statically configured boolean values"};
constexpr const char* kDynamicLists[kTrendTypes] = {
    "ERROR:  Error writing DATA_LOG_M dynamically configured analog values",
    "ERROR:  Error writing DATA_LOG_M dynamically configured integer values",
    "ERROR:  Error writing DATA_LOG_M dynamically configured boolean values"};

bool printLatch = false;
DataLogWriter writer;

// The rows a print writes of one ring: up to two runs of [from, to), oldest first.
struct RowRuns {
  const std::uint8_t* from[2] = {};
  const std::uint8_t* to[2] = {};
  std::uint32_t rows = 0;
};

// What a print writes, fixed as it begins. A stop given in the pass that starts a half's print
// clears CONTINUING at the next 160 ms boundary, which may fall inside the print: every list of
// the file must still be of the same half, and the overrun check still applies.
struct PrintScope {
  bool continuous;
  std::int32_t section;  // the half, in continuous mode
};

RowRuns rowsToPrint(const TrendRegion& r, std::int64_t rowBytes, const PrintScope& scope) {
  RowRuns runs;
  if (rowBytes == 0) return runs;
  if (scope.continuous) {
    const bool first = scope.section == 1;
    runs.from[0] = first ? r.begin : r.middle;
    runs.to[0] = first ? r.middle : r.end;
  } else if (TrendBufferFull == 1) {
    runs.from[0] = r.cur;
    runs.to[0] = r.end;
    runs.from[1] = r.begin;
    runs.to[1] = r.cur;
  } else {
    runs.from[0] = r.begin;
    runs.to[0] = r.cur;
  }
  for (int k = 0; k < 2; ++k)
    if (runs.from[k] != nullptr) runs.rows += static_cast<std::uint32_t>((runs.to[k] - runs.from[k]) / rowBytes);
  return runs;
}

// One entry: its head, then its column of the ring.
std::int32_t writeEntry(const LogConfigEntry& entry, int type, std::uint32_t intervalMs, std::uint32_t origin,
                        const RowRuns& runs, std::int64_t rowBytes, std::int64_t columnOffset) {
  std::int32_t ok = WriteCDFVarHeader(writer, entry.displayName, entry.tag, kTypeNames[type], intervalMs, runs.rows,
                                      origin);
  std::uint32_t word = 0;
  std::int32_t bits = 0;
  for (int k = 0; k < 2; ++k) {
    if (runs.from[k] == nullptr) continue;
    for (const std::uint8_t* row = runs.from[k]; row + rowBytes <= runs.to[k]; row += rowBytes) {
      const std::uint8_t* at = row + columnOffset;
      if (type == 2) {
        ok &= AddBooleanBit(writer, word, bits, *at != 0 ? 1 : 0);
      } else {
        std::uint32_t sample;
        std::memcpy(&sample, at, sizeof sample);
        ok &= AddAnalogWord(writer, sample);
      }
    }
  }
  ok &= type == 2 ? FinishBooleanWord(writer, word, bits, 1) : FlushAnalogWords(writer);
  return ok;
}

// One list (the built-in or the file entries of a class); the message of a failure or an abort.
const char* writeList(int group, int type, bool dynamic, const PrintScope& scope, std::int32_t& ok) {
  const TrendClassState& c = trendClasses[trendClass(group, type)];
  const std::int64_t element = kTrendElementBytes[type];
  const std::int64_t rowBytes = (c.staticCount + c.dynamicCount) * element;
  const RowRuns runs = rowsToPrint(c.region, rowBytes, scope);
  const std::uint32_t interval = static_cast<std::uint32_t>(ActualSampleRate(kTrendGroupPeriodMs[group]));
  const LogConfigEntry* entries = dynamic ? c.dynamicFirst : c.staticFirst;
  const std::int32_t count = dynamic ? c.dynamicCount : c.staticCount;
  const char* failure = dynamic ? kDynamicLists[type] : kStaticLists[type];
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int64_t column = ((dynamic ? c.staticCount : 0) + k) * element;
    ok &= writeEntry(entries[k], type, interval, dynamic ? 1 : 0, runs, rowBytes, column);
    if (ok == 0) return failure;
  }
  if (*trendWords.stopPrt == 1) return failure;
  return nullptr;
}

void fail(const char* message, std::int32_t step, const DataLogFileNames& names) {
  SendAppEvent(3, message);
  if (step != 0) DLogLocationVal1 = step;
  AbandonDataLogFile(writer, names);
  TrendPrinting = 0;
  TrendPrintError = 1;
}

void fileBase(char (&base)[kDataLogNameBytes], const PrintScope& scope) {
  if (scope.continuous) {
    std::snprintf(base, sizeof base, "RamLog/%s_%d", "TREND_DLOG", static_cast<int>(scope.section));
    return;
  }
  std::int32_t slot = *trendWords.slot;
  if (slot < 1) slot = 1;
  if (slot > 5) slot = 5;
  std::snprintf(base, sizeof base, "%s%d", "TREND_DLOG", static_cast<int>(slot));
}

}  // namespace

std::int32_t PrintTrendLog() {
  // Only the boundary hands a half over, and the boundary that does may be the one that ends the
  // run and clears CONTINUING; a run stopped before its first boundary leaves CONTINUING set with
  // no half at all. So the hand-over, not CONTINUING, makes this a print of a half.
  const PrintScope scope{DatalogPrintRequested == 1, ContinuousDatalogPrintSection};
  DatalogPrintRequested = 0;
  DATALOG_SLOW_TREND_DLOGPrintFlag = 1;
  TrendPrinting = 1;
  TrendPrintError = 0;

  char base[kDataLogNameBytes];
  fileBase(base, scope);
  DataLogFileNames names{};
  // The bases are short fixed names: they always fit.
  static_cast<void>(MakeDataLogFileNames(base, names));
  // Without the block there is nothing to write: the print fails like one that cannot open.
  if (!TrendLogUsable || CreateDataLogTemp(writer, names) == 0) {
    vx::printf("Error opening DataLog File %s\n", names.temp);
    SendAppEvent(3, "Unable to open DATA_LOG_M file for writing");
    TrendPrinting = 0;
    TrendPrintError = 1;
    return 0;
  }
  // A half needs room for half the buffers, also once its run has ended.
  const std::int32_t percent = scope.continuous ? 50 : percentDatalogBufferToPrint();
  const std::uint32_t needed =
      static_cast<std::uint32_t>(percent) * static_cast<std::uint32_t>(DataLogMDataSpace) / 100u +
      static_cast<std::uint32_t>(DataLogMConfigureSpace);
  if (QMOS_DriveSpaceAvailable(needed, scope.continuous ? 1 : 0) == 0) {
    fail("ERROR:  Insufficient disk space for DATA_LOG_M print file", kFreeSpaceStep, names);
    return 0;
  }
  const DataLogHead head{"DATALOG_SLOW_TREND_DLOG", static_cast<std::int32_t>(TrendLogTime.sec), TrendLogTime.usec,
                         static_cast<std::uint32_t>(computeNumVariables()), TrendConfigId, TrendSampleInterval};
  std::int32_t ok = WriteDataLogHead(writer, head);
  if (ok == 0 || *trendWords.stopPrt == 1) {
    fail("ERROR:  Error writing DATA_LOG_M print header", kHeadStep, names);
    return 0;
  }
  for (int type = 0; type < kTrendTypes; ++type) {
    QMOS_SleepMillisec(5);
    for (int group = 0; group < kTrendGroups; ++group)
      for (bool dynamic : {false, true})
        if (const char* failure = writeList(group, type, dynamic, scope, ok)) {
          fail(failure, dynamic ? kDynamicStep : kStaticStep, names);
          return 0;
        }
  }
  QMOS_SleepMillisec(5);
  // In continuous mode the samplers fill the other half meanwhile; once that half is complete
  // they go on into the half being printed, and the file would hold rows of two recordings.
  if (scope.continuous && (RequestDatalogPrintOnMFT != 0 || DatalogPrintRequested == 1 ||
                           ContinuousDatalogCollectSection == scope.section)) {
    fail("ERROR:  DATA_LOG_M print overrun by the recording", 0, names);
    return 0;
  }
  if (!CommitDataLogFile(writer, names)) {
    fail("ERROR:  Error writing DATA_LOG_M print file", 0, names);
    return 0;
  }
  TrendPrinting = 0;
  return 1;
}

void ReleaseTrendPrintFile() {
  if (AbandonCutDataLogPrint(writer)) TrendPrintError = 1;
  TrendPrinting = 0;
}

void TrendLogTaskPass() {
  const TrendWords& w = trendWords;
  if (*w.enable != 1) return;
  if (*w.eventStp == 1) {
    if (TrendRunRequest == 1) {
      TrendRunRequest = 0;
      TrendCollectRequest = 0;
    }
  } else if (*w.eventStrt == 1 && TrendCollecting == 0 && TrendPrinting == 0 && TrendRunRequest == 0) {
    TrendRunRequest = 1;
  }
  if (TrendRunRequest == 1 && TrendCollectRequest == 0) {
    if (TrendLogUsable && configure_Log_Dataspace()) {
      TrendCollectRequest = 1;
    } else {
      TrendRunRequest = 0;
      TrendPrintError = 1;
      SendAppEvent(3, "ERROR:  No room in the DATA_LOG_M block for a recording");
    }
  }
  if (*w.print == 0) printLatch = false;
  // Between the layout and the boundary that starts collecting there is nothing to print: the
  // layout dropped the kept recording and the new one has no row yet. The command is held as one
  // given while collecting is, and prints the new recording once the run has stopped.
  const bool commanded =
      *w.print != 0 && TrendCollecting == 0 && TrendCollectRequest == 0 && !printLatch && TrendPrinting == 0;
  if (!commanded && DatalogPrintRequested != 1) return;
  static_cast<void>(PrintTrendLog());  // a failed print shows in TrendPrintError
  printLatch = true;
}

void DATA_LOG_M(std::intptr_t) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepMillisec(1000);
  printLatch = false;
  for (;;) {
    QMOS_SleepMillisec(100);
    TrendLogTaskPass();
  }
}
