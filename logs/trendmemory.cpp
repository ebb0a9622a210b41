// The trend log's memory block: the built-in entries from its start, the file's entries behind
// them, the request list of a file load from the block's middle, and the rings laid out behind the
// entries for every run.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/varlookup.h"
#include "executive/appreports.h"
#include "logs/loglayer.h"
#include "logs/trendlog.h"
#include "image/board.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

TrendClassState trendClasses[kTrendClasses];
std::uint8_t* pDynamicCfgStart = nullptr;
std::uint8_t* pDynamicCfgEnd = nullptr;
std::uint8_t* pToAddCfgStart = nullptr;
std::uint8_t* pToAddCfgEnd = nullptr;
std::int32_t maxItemsInConfiguration = 0;
std::int32_t numBytesPerCycle = 0;
std::int32_t DataLogMConfigureSpace = 0;
std::int32_t DataLogMDataSpace = 0;
std::int32_t DataLog_Cycle[kTrendGroups] = {};
bool TrendLogUsable = false;

std::int32_t TrendActualMemory = 0;
BoolWord TrendRunRequest = 0, TrendCollectRequest = 0, TrendCollecting = 0, TrendBufferFull = 0;
BoolWord TrendPrinting = 0, TrendPrintError = 0, TrendConfigError = 0;
std::int32_t TrendMaxSeconds = 0, TrendSampleInterval = 0;
std::int32_t TrendAnalogCount = 0, TrendIntCount = 0, TrendBoolCount = 0;
StoreString TrendConfigId = {};
TimeValue TrendLogTime = {};
std::int32_t ContinuousDatalogCollectSection = 1, ContinuousDatalogPrintSection = 0;
std::int32_t RequestDatalogPrintOnMFT = 0, DatalogPrintRequested = 0;
std::int32_t DATALOG_SLOW_TREND_DLOGPrintFlag = 0;

namespace {

constexpr std::uint32_t kMaxBlock = 0x600000;   // 6 MiB
constexpr std::uint32_t kKeepFree = 0x500000;   // 5 MiB left to the rest of the system
constexpr std::int32_t kRequestReserve = 200;   // bytes the request list leaves behind its end
constexpr const char* kNoRam = "Not Enough RAM available for DATA_LOG_M block";
constexpr const char* kNoRoom = "FATAL ERROR: Not Enough RAM available for DataLogM block values";

// Every value the log may name lives in static storage; references count from this word.
const std::int32_t anchorWord = 0;
// What an entry points at when its tag named nothing (the built-ins all resolve in the application).
std::int32_t unresolvedWord = 0;

const std::int32_t kGroupCode[kTrendGroups] = {7, 6, 5, 4, 3};

std::uint8_t* blockStart() { return static_cast<std::uint8_t*>(DATA_LOG_M_MEMORY_START); }
std::uint8_t* blockEnd() { return blockStart() + DATA_LOG_M_MEMORY_SIZE; }

void copyText(char (&to)[kTrendTextBytes], const char* from) {
  std::strncpy(to, from, kTrendTextBytes - 1);
  to[kTrendTextBytes - 1] = '\0';
}

int groupOfCode(std::int32_t code) {
  for (int g = 0; g < kTrendGroups; ++g)
    if (kGroupCode[g] == code) return g;
  return -1;
}

int typeOfChar(char type) {
  for (int t = 0; t < kTrendTypes; ++t)
    if (kTrendTypeChar[t] == type) return t;
  return -1;
}

std::int32_t entriesOf(int cls) { return trendClasses[cls].staticCount + trendClasses[cls].dynamicCount; }

// The biggest block the heap can spare: the least of its largest free block, 6 MiB and the free
// bytes less 5 MiB; 0 when it cannot spare one.
std::uint32_t blockSize() {
  std::int64_t size = QMOS_FindMaxMemChunk();
  if (size > kMaxBlock) size = kMaxBlock;
  std::uint32_t freeBytes = 0;
  if (QMOS_memAvail(&freeBytes) != 0) return 0;
  if (static_cast<std::int64_t>(freeBytes) - size < kKeepFree) size = static_cast<std::int64_t>(freeBytes) - kKeepFree;
  return size > 0 ? static_cast<std::uint32_t>(size) : 0;
}

}  // namespace

void* trendValueAddress(std::int32_t valueRef) {
  return reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(&anchorWord) + valueRef);
}

bool trendValueRef(const void* address, std::int32_t* valueRef) {
  const std::intptr_t distance = reinterpret_cast<std::intptr_t>(address) - reinterpret_cast<std::intptr_t>(&anchorWord);
  if (distance < INT32_MIN || distance > INT32_MAX) return false;
  *valueRef = static_cast<std::int32_t>(distance);
  return true;
}

std::int32_t verifyItemsFit(std::int32_t n) {
  if (n <= maxItemsInConfiguration) return 1;
  vx::printf("FATAL ERROR: Not Enough RAM available for DataLogM block values.\n");
  SendAppEvent(6, kNoRoom);
  return 0;
}

void LoadStaticDATA_LOG_M_Configuration() {
  TrendLogUsable = false;
  // A stop may have cut a recording short: none of it is this run's. A run request left standing
  // would have the task's first pass lay a recording out that nothing in this run asked for, and
  // the figures of the last layout would show until a new one is made; also when no block comes.
  // A half-buffer print still pending would have that pass print a recording with no samples over
  // the last file of its name, and a print before this run's first recording would carry the last
  // run's time stamp and interval. Only a layout sets these otherwise: they go back to the values
  // of a first start.
  TrendRunRequest = 0;
  TrendCollectRequest = 0;
  TrendCollecting = 0;
  TrendBufferFull = 0;
  TrendMaxSeconds = 0;
  TrendSampleInterval = 0;
  TrendAnalogCount = TrendIntCount = TrendBoolCount = 0;
  TrendLogTime = {};
  RequestDatalogPrintOnMFT = 0;
  DatalogPrintRequested = 0;
  ContinuousDatalogCollectSection = 1;
  ContinuousDatalogPrintSection = 0;
  DataLogMConfigureSpace = 0;
  DataLogMDataSpace = 0;
  DATA_LOG_M_MEMORY_START = nullptr;
  const std::uint32_t size = blockSize();
  if (size > 0) {
    TrendActualMemory = static_cast<std::int32_t>(size / 1048576u);
    DATA_LOG_M_MEMORY_START = QMOS_GetMem(size);
  }
  if (DATA_LOG_M_MEMORY_START == nullptr) {
    vx::printf("Not Enough RAM available for DATA_LOG_M block.\n");
    SendAppEvent(3, kNoRam);
    return;
  }
  DATA_LOG_M_MEMORY_SIZE = size;
  std::memset(DATA_LOG_M_MEMORY_START, 0, size);
  maxItemsInConfiguration = static_cast<std::int32_t>(size / 256u);

  for (TrendClassState& c : trendClasses) c = {};
  auto* position = reinterpret_cast<LogConfigEntry*>(blockStart());
  std::int32_t n = 0;
  for (int cls = 0; cls < kTrendClasses; ++cls) {
    trendClasses[cls].staticFirst = position;
    for (const TrendBuiltIn& b : kTrendBuiltIns) {
      if (b.cls != cls) continue;
      if (verifyItemsFit(++n) == 0) return;
      void* address = nullptr;
      char type = 0;
      if (get_dbug_address(b.tag, &type, 0, &address, nullptr) != kLookupFound ||
          !trendValueRef(address, &position->valueRef))
        static_cast<void>(trendValueRef(&unresolvedWord, &position->valueRef));  // a static word: always taken
      copyText(position->tag, b.tag);
      copyText(position->displayName, b.displayName);
      ++position;
      ++trendClasses[cls].staticCount;
    }
  }
  pDynamicCfgStart = reinterpret_cast<std::uint8_t*>(position);
  InitConfiguration();
  TrendLogUsable = true;
}

void ReleaseDATA_LOG_M_Memory() {
  TrendLogUsable = false;
  if (DATA_LOG_M_MEMORY_START != nullptr) QMOS_FreeMem(DATA_LOG_M_MEMORY_START, DATA_LOG_M_MEMORY_SIZE);
  DATA_LOG_M_MEMORY_START = nullptr;
  for (TrendClassState& c : trendClasses) c = {};
  pDynamicCfgStart = pDynamicCfgEnd = pToAddCfgStart = pToAddCfgEnd = nullptr;
}

std::int32_t InitConfiguration() {
  ResetConfigurationReader();
  TrendConfigError = 0;
  TrendConfigId[0] = '\0';
  pToAddCfgStart = pToAddCfgEnd = blockStart() + DATA_LOG_M_MEMORY_SIZE / 2;
  pDynamicCfgEnd = pDynamicCfgStart;
  for (TrendClassState& c : trendClasses) {
    c.dynamicFirst = nullptr;
    c.dynamicCount = 0;
  }
  return 0;
}

std::int32_t AddValCfgToRequestList(const char* displayName, const char* tag, char type, const void* address,
                                    const char* rateGroup) {
  if (typeOfChar(type) < 0) {
    ReportCfgFileError(-3, tag);
    return -3;
  }
  struct GroupName {
    const char* name;
    std::int32_t code;
  };
  static constexpr GroupName kNames[] = {{"_R10", 7}, {"_R20", 6}, {"_R40", 5}, {"_R80", 4}, {"_R160", 3}, {"_RNone", 3}};
  std::int32_t code = 0;
  for (const GroupName& g : kNames)
    if (rateGroup != nullptr && std::strcmp(rateGroup, g.name) == 0) code = g.code;
  LogConfigRequest request{};
  if (code == 0 || !trendValueRef(address, &request.entry.valueRef)) {
    ReportCfgFileError(-4, tag);
    return -4;
  }
  request.groupCode = code;
  request.entry.type = type;
  copyText(request.entry.displayName, displayName);
  copyText(request.entry.tag, tag);
  std::memcpy(pToAddCfgEnd, &request, sizeof request);
  pToAddCfgEnd += sizeof request;
  // The list ends while 200 bytes remain behind it, and also before its requests could outgrow
  // the room between the built-in entries and the list: the file area grows from there while the
  // requests are added, and must never reach one not yet added (in a small block).
  const std::int64_t requests = (pToAddCfgEnd - pToAddCfgStart) / static_cast<std::int64_t>(sizeof(LogConfigRequest));
  const bool listFull = blockEnd() - pToAddCfgEnd < kRequestReserve;
  const bool areaFull = pDynamicCfgStart + (requests + 1) * static_cast<std::int64_t>(sizeof(LogConfigEntry)) > pToAddCfgStart;
  if (listFull || areaFull) {
    ReportCfgFileError(-10, tag);
    return -10;
  }
  return 0;
}

std::int32_t ReportIfDuplicate(const LogConfigEntry* first, const LogConfigEntry* end, const char* tag,
                               std::int32_t code) {
  if (first == nullptr) return 0;
  for (const LogConfigEntry* e = first; e < end; ++e)
    if (std::strcmp(e->tag, tag) == 0) {
      ReportCfgFileError(code, tag);
      return 1;
    }
  return 0;
}

std::int32_t AddToConfiguration(const LogConfigRequest& request) {
  const int cls = trendClass(groupOfCode(request.groupCode), typeOfChar(request.entry.type));
  auto* entry = reinterpret_cast<LogConfigEntry*>(pDynamicCfgEnd);
  entry->valueRef = request.entry.valueRef;
  std::memcpy(entry->tag, request.entry.tag, kTrendTextBytes);
  std::memcpy(entry->displayName, request.entry.displayName, kTrendTextBytes);
  TrendClassState& c = trendClasses[cls];
  if (c.dynamicFirst == nullptr) c.dynamicFirst = entry;
  ++c.dynamicCount;
  if (ReportIfDuplicate(c.dynamicFirst, entry, entry->tag, -9) == 0)
    static_cast<void>(ReportIfDuplicate(c.staticFirst, c.staticFirst + c.staticCount, entry->tag, -8));
  pDynamicCfgEnd += sizeof(LogConfigEntry);
  return 1;
}

void UpdateStaticDATA_LOG_M_Names() {
  int index[kTrendClasses] = {};
  for (const TrendBuiltIn& b : kTrendBuiltIns) {
    TrendClassState& c = trendClasses[b.cls];
    if (c.staticFirst != nullptr && index[b.cls] < c.staticCount) copyText(c.staticFirst[index[b.cls]++].displayName, b.displayName);
  }
}

std::int32_t trendIntervalFor(std::int32_t requestedMs) {
  for (std::int32_t period : kTrendGroupPeriodMs)
    if (requestedMs <= period) return period;
  return (requestedMs + 159) / 160 * 160;
}

std::int32_t computeNumVariables() {
  std::int32_t n = 0;
  for (int cls = 0; cls < kTrendClasses; ++cls) n += entriesOf(cls);
  return n;
}

bool configure_Log_Dataspace() {
  TrendSampleInterval = trendIntervalFor(*trendWords.minIntvl);
  UpdateStaticDATA_LOG_M_Names();
  readDynamicConfiguration();

  RequestDatalogPrintOnMFT = 0;
  DatalogPrintRequested = 0;
  ContinuousDatalogCollectSection = 1;
  ContinuousDatalogPrintSection = 0;
  TrendLogTime = {0, 0};

  const std::int32_t cycleMs = ActualSampleRate(160);
  std::int32_t rows[kTrendGroups];
  numBytesPerCycle = 0;
  for (int g = 0; g < kTrendGroups; ++g) {
    rows[g] = cycleMs / ActualSampleRate(kTrendGroupPeriodMs[g]);
    for (int t = 0; t < kTrendTypes; ++t) numBytesPerCycle += rows[g] * kTrendElementBytes[t] * entriesOf(trendClass(g, t));
  }

  TrendAnalogCount = TrendIntCount = TrendBoolCount = 0;
  std::int32_t* typeCounts[kTrendTypes] = {&TrendAnalogCount, &TrendIntCount, &TrendBoolCount};
  for (int t = 0; t < kTrendTypes; ++t)
    for (int g = 0; g < kTrendGroups; ++g) *typeCounts[t] += entriesOf(trendClass(g, t));
  TrendBufferFull = 0;

  DataLogMConfigureSpace = static_cast<std::int32_t>(pDynamicCfgEnd - blockStart());
  std::int32_t cycles = 0;
  if (numBytesPerCycle != 0) cycles = (static_cast<std::int32_t>(DATA_LOG_M_MEMORY_SIZE) - DataLogMConfigureSpace) / numBytesPerCycle - 1;
  // A block that holds no cycle behind the entries cannot record: the run is refused, and the
  // rings are left empty so that a print writes heads alone. There is no run, so no continuous
  // mode either (CONTINUING is otherwise cleared only when a collection stops) and no seconds held.
  if (cycles < 1) {
    for (TrendClassState& c : trendClasses) c.region = {pDynamicCfgEnd, pDynamicCfgEnd, pDynamicCfgEnd, pDynamicCfgEnd};
    *trendWords.continuing = 0;
    DataLogMDataSpace = 0;
    TrendMaxSeconds = 0;
    return false;
  }
  *trendWords.continuing = *trendWords.contin != 0 ? 1 : 0;
  const std::int32_t requested = *trendWords.reqSec;
  if (requested > 0 && requested < static_cast<std::int64_t>(cycles) * cycleMs / 1000)
    cycles = static_cast<std::int32_t>((2 * static_cast<std::int64_t>(cycleMs) + 1000 * static_cast<std::int64_t>(requested)) / cycleMs);

  DataLogMDataSpace = (cycles + 1) * numBytesPerCycle;
  const float seconds = static_cast<float>(cycles + 1) * static_cast<float>(cycleMs) / 1000.0f;
  TrendMaxSeconds = static_cast<std::int32_t>(std::trunc(seconds));
  if (*trendWords.continuing == 1) {
    TrendMaxSeconds /= 2;
    // Usually there from an earlier run; when it cannot be made, each continuous file's create
    // fails and is reported on its own.
    static_cast<void>(QMOS_CreateDirectory("RamLog"));
  }

  std::uint8_t* at = pDynamicCfgEnd;
  for (int t = 0; t < kTrendTypes; ++t)
    for (int g = 0; g < kTrendGroups; ++g) {
      const int cls = trendClass(g, t);
      const std::int64_t rowBytes = static_cast<std::int64_t>(rows[g]) * entriesOf(cls) * kTrendElementBytes[t];
      TrendRegion& r = trendClasses[cls].region;
      r.begin = r.cur = at;
      r.middle = at + (cycles / 2) * rowBytes;
      r.end = at + cycles * rowBytes;
      at = r.end;
    }
  for (std::int32_t& cycle : DataLog_Cycle) cycle = TrendSampleInterval;
  return true;
}
