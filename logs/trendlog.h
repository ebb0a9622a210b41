// The trend log: a chosen set of application variables (147 built in, more named by the
// configuration file "TREND_DLOG.logConfig") recorded at a common interval into one memory block,
// one ring per rate group and value type, and printed on command into a binary data-log file.
//
// Who touches what, without locks: the start-up load fills the built-in entries before any task
// runs; the trend-log task ("DATA_LOG_M", trendtask.cpp) rebuilds the file entries and lays the
// rings out only while TrendCollecting is 0; the samplers of the five rate groups
// (trendsampler.cpp) write the rings only while it is 1; the 10 ms sampler turns the task's
// TrendCollectRequest into TrendCollecting at the 160 ms boundary.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/vartables.h"
#include "data/wordbindings.h"
#include "platform/numbertext.h"

// ---- classes of entries -------------------------------------------------------------------------

// A class is a rate group and a value type. Class order: 10 ms reals, integers, booleans, then the
// same for 20, 40, 80 and 160 ms.
inline constexpr int kTrendGroups = 5;
inline constexpr int kTrendTypes = 3;  // reals, integers, booleans
inline constexpr int kTrendClasses = kTrendGroups * kTrendTypes;
inline constexpr std::int32_t kTrendGroupPeriodMs[kTrendGroups] = {10, 20, 40, 80, 160};
inline constexpr char kTrendTypeChar[kTrendTypes] = {'A', 'I', 'B'};
inline constexpr int kTrendElementBytes[kTrendTypes] = {4, 4, 1};
[[nodiscard]] constexpr int trendClass(int group, int type) { return group * kTrendTypes + type; }

// One logged variable, 128 bytes in the block as the buffer arithmetic counts it. The value is
// kept as its distance from a fixed word of the static store: the block counts 4 bytes for it,
// and every variable, pending signals included, lives in static storage.
inline constexpr int kTrendTextBytes = 61;  // 60 characters and a NUL
struct LogConfigEntry {
  std::int32_t valueRef;
  char tag[kTrendTextBytes];
  char displayName[kTrendTextBytes];
  char type;  // 'A', 'I' or 'B'; kept in requests only
  char spare;
};
static_assert(sizeof(LogConfigEntry) == 128);

// A line of the file waiting for its class pass: the entry and the group code (7 = 10 ms ..
// 3 = 160 ms).
struct LogConfigRequest {
  LogConfigEntry entry;
  std::int32_t groupCode;
};
static_assert(sizeof(LogConfigRequest) == 132);

// Where a value lives, from the entry's reference.
void* trendValueAddress(std::int32_t valueRef);
// The reference of a value; false when it cannot be expressed (the value is not static).
[[nodiscard]] bool trendValueRef(const void* address, std::int32_t* valueRef);

// A ring of one class: Middle splits it for continuous mode, Cur is the next row's place.
struct TrendRegion {
  std::uint8_t* begin = nullptr;
  std::uint8_t* middle = nullptr;
  std::uint8_t* end = nullptr;
  std::uint8_t* cur = nullptr;
};

struct TrendClassState {
  LogConfigEntry* staticFirst = nullptr;  // the built-in entries (0 until the start-up filled them)
  std::int32_t staticCount = 0;
  LogConfigEntry* dynamicFirst = nullptr;  // the file's entries (null while there are none)
  std::int32_t dynamicCount = 0;
  TrendRegion region;
};
extern TrendClassState trendClasses[kTrendClasses];

// ---- the memory block (trendmemory.cpp) --------------------------------------------------------

extern std::uint8_t* pDynamicCfgStart;
extern std::uint8_t* pDynamicCfgEnd;
extern std::uint8_t* pToAddCfgStart;
extern std::uint8_t* pToAddCfgEnd;
extern std::int32_t maxItemsInConfiguration;
extern std::int32_t numBytesPerCycle;
extern std::int32_t DataLogMConfigureSpace;
extern std::int32_t DataLogMDataSpace;
extern std::int32_t DataLog_Cycle[kTrendGroups];  // DataLog_R10Cycle .. DataLog_R160Cycle
// Set when the start-up load ended with every built-in entry in place; nothing of the trend
// log touches the block otherwise.
extern bool TrendLogUsable;

// The state words of the TREND_DLOG block (published every 160 ms, trendsampler.cpp).
extern std::int32_t TrendActualMemory;
extern BoolWord TrendRunRequest, TrendCollectRequest, TrendCollecting, TrendBufferFull;
extern BoolWord TrendPrinting, TrendPrintError, TrendConfigError;
extern std::int32_t TrendMaxSeconds, TrendSampleInterval;
extern std::int32_t TrendAnalogCount, TrendIntCount, TrendBoolCount;
extern StoreString TrendConfigId;
extern TimeValue TrendLogTime;
extern std::int32_t ContinuousDatalogCollectSection, ContinuousDatalogPrintSection;
extern std::int32_t RequestDatalogPrintOnMFT, DatalogPrintRequested;
extern std::int32_t DATALOG_SLOW_TREND_DLOGPrintFlag;

// The built-in entries: display name, tag and class.
struct TrendBuiltIn {
  const char* displayName;
  const char* tag;
  int cls;
};
inline constexpr int kTrendBuiltInCount = 147;
extern const TrendBuiltIn kTrendBuiltIns[kTrendBuiltInCount];

// Takes the block (at most 6 MiB, leaving 5 MiB of the heap free) and fills the built-in
// entries. Runs once per application start, before the rate groups and the trend-log task.
void LoadStaticDATA_LOG_M_Configuration();
// Frees the block at the application's stop.
void ReleaseDATA_LOG_M_Memory();
std::int32_t InitConfiguration();
[[nodiscard]] std::int32_t verifyItemsFit(std::int32_t n);
[[nodiscard]] std::int32_t AddValCfgToRequestList(const char* displayName, const char* tag, char type, const void* address,
                                    const char* rateGroup);
[[nodiscard]] std::int32_t AddToConfiguration(const LogConfigRequest& request);
[[nodiscard]] std::int32_t ReportIfDuplicate(const LogConfigEntry* first, const LogConfigEntry* end, const char* tag,
                               std::int32_t code);
void UpdateStaticDATA_LOG_M_Names();
// Lays the rings out for a new run after reading the configuration file again; false when the
// block has no room for a single cycle behind the entries (the run is then refused).
[[nodiscard]] bool configure_Log_Dataspace();
[[nodiscard]] std::int32_t computeNumVariables();
// The interval the buffers are laid out for, from the requested one (ms).
[[nodiscard]] std::int32_t trendIntervalFor(std::int32_t requestedMs);

// ---- the configuration file (trendconfig.cpp) ---------------------------------------------------

inline constexpr const char* kTrendConfigFile = "TREND_DLOG.logConfig";
inline constexpr const char* kTrendConfigHeader = "VARNHOLT DATA_LOG_M Configuration File";
inline constexpr const char* kTrendStaticOnly = "<static configuration only>";
inline constexpr int kTrendLineBytes = 256;

void readDynamicConfiguration();
void ReportCfgFileError(std::int32_t code, const char* text);
void ResetConfigurationReader();  // empties the read buffer and the first-error mark
// For the stop, once it has deleted the task: a read the deletion cut short leaves the file open,
// and it is closed here. The next start's layout reads the file again from its beginning.
void ReleaseTrendConfigFile();
[[nodiscard]] std::int32_t GetNextFileChar(std::int32_t file);
// Reads the next line without its end. 1 when any byte was consumed, 0 at the end of the file,
// -1 for a line cut at 255 characters (the rest of it is skipped).
[[nodiscard]] std::int32_t ReadLine(std::int32_t file, char (&buffer)[kTrendLineBytes]);
// 1 when the line has a tag and a detail, else 0; -2 when the tag is longer than 60 characters
// (it cannot name a variable). The detail is cut at 60 characters by the caller.
[[nodiscard]] std::int32_t ExtractDetailAndTag(const char* line, char (&tag)[kTrendLineBytes], char (&detail)[kTrendLineBytes]);
[[nodiscard]] std::int32_t isCommentLine(const char* line);
[[nodiscard]] std::int32_t isWhiteSpace(char c);

// ---- sampling and publication (trendsampler.cpp) ------------------------------------------------

void populate_R10Data_Log_Values();
void populate_R20Data_Log_Values();
void populate_R40Data_Log_Values();
void populate_R80Data_Log_Values();
void populate_R160Data_Log_Values();
void UpdateDataLogOutputValues();
[[nodiscard]] std::int32_t ActualSampleRate(std::int32_t periodMs);
void IncRealTime(TimeValue* time, std::int32_t ms);
[[nodiscard]] std::int32_t percentDatalogBufferToPrint();
void TriggerDataLogRefresh();
void UpdateEventEE();

// ---- the sheet's words (trendwords.cpp) ---------------------------------------------------------

// Variables of sheet DATALOG_SLOW the trend log reads and writes, bound by name once; a name the
// application lacks is bound to a private word (the enable then reads 0 and the log rests).
struct TrendWords {
  BoolWord* enable;       // TREND_DLOG.B_ENABLE
  std::int32_t* reqSec;   // TREND_DLOG.REQ_SEC
  BoolWord* continuing;   // TREND_DLOG.CONTINUING
  BoolWord* collecting;   // the published outputs
  BoolWord* bufFull;
  BoolWord* printing;
  BoolWord* pError;
  BoolWord* cfgError;
  char* cfgId;
  std::int32_t* actualMem;
  std::int32_t* maxSec;
  std::int32_t* analogCnt;
  std::int32_t* intCnt;
  std::int32_t* boolCnt;
  BoolWord* eventStrt;    // the sheet's gates
  BoolWord* eventStp;
  BoolWord* print;
  BoolWord* stopPrt;
  std::int32_t* slot;     // CNTATOI.OUT_1
  std::int32_t* minIntvl;  // MININTVL.I_SW
  BoolWord* contin;       // CONTIN.B_SW
  TimeValue* tod;         // VORNTARN_IO.RTC.TOD
};
extern TrendWords trendWords;
// Binds them by name before the rate groups run: 0, or -1 when a required word is missing.
[[nodiscard]] std::int32_t BindTrendWords();
// The names it binds.
extern const WordTable kTrendWords;

// ---- the task (trendtask.cpp) -------------------------------------------------------------------

void DATA_LOG_M(std::intptr_t);
// One pass of the task's loop after its 100 ms sleep: commands, layout, print.
void TrendLogTaskPass();
// Prints the recording; 1 when the file was written and put in place.
[[nodiscard]] std::int32_t PrintTrendLog();
// For the stop, once it has deleted the task: the .tmp of a print the deletion cut short is closed,
// giving the write cache back, and deleted like a failed print's (P_ERROR); the previous file stays.
// No print is in progress any more: PRINTING, which the next start does not clear, must not hold
// the next run's commands off.
void ReleaseTrendPrintFile();
