// The trend log's samplers, one per rate group, run as each group's task resumes: a row of the
// group's logged values whenever its share of the interval has passed. The 10 ms sampler also
// keeps the 160 ms boundary for the whole log (collection starts and stops there, the time stamp,
// the half-buffer prints of continuous mode); the 160 ms one publishes the log's state.
#include <cstdint>
#include <cstring>

#include "executive/masterclock.h"
#include "logs/loglayer.h"
#include "logs/trendlog.h"

namespace {

constexpr std::int32_t kBoundaryFrameCount = 32;  // _R160_frame_count's reload value

// TrendLogUsable is tested first: it is false while there is no block, and then neither the rings
// nor the entry lists may be touched.
bool enabled() { return TrendLogUsable && *trendWords.enable == 1; }

void startOrStopStamp() {
  TrendLogTime = *trendWords.tod;
  // Rounds down to a 5 ms step: 123456 µs becomes 120000.
  TrendLogTime.usec = TrendLogTime.usec / 5000u * 5000u;
}

// Once per 160 ms, ahead of the 10 ms row.
void boundary() {
  const bool continuous = *trendWords.continuing == 1;
  if (TrendCollecting != TrendCollectRequest) {
    // The layout zeroes the stamp, so a continuous run takes the clock at its start; at its stop
    // the stamp is set and only advances by 160 ms. Other runs are stamped at the start and again
    // at the stop.
    if (!continuous || TrendLogTime.sec == 0)
      startOrStopStamp();
    else if (TrendCollecting == 1)
      IncRealTime(&TrendLogTime, 160);
  } else if (continuous && TrendCollecting == 1) {
    IncRealTime(&TrendLogTime, 160);
  }
  // Hands the finished half to the print task and switches collecting between 1 and 2. This comes
  // before the state change below, so a half completed just before a stop is still handed over.
  if (RequestDatalogPrintOnMFT != 0) {
    ContinuousDatalogPrintSection = ContinuousDatalogCollectSection;
    ContinuousDatalogCollectSection = ContinuousDatalogCollectSection % 2 + 1;
    DatalogPrintRequested = 1;
    RequestDatalogPrintOnMFT = 0;
  }
  if (TrendCollecting != TrendCollectRequest) {
    TrendCollecting = TrendCollectRequest;
    if (TrendCollecting == 0) *trendWords.continuing = 0;
  }
}

// The cursor is taken by reference, so the built-in values and then the file's values land side by
// side in one row, the order in which writeList computes its column offsets.
template <typename T>
void copyColumn(const LogConfigEntry* entries, std::int32_t count, std::uint8_t*& cur) {
  for (std::int32_t k = 0; k < count; ++k) {
    T value;
    std::memcpy(&value, trendValueAddress(entries[k].valueRef), sizeof value);
    std::memcpy(cur, &value, sizeof value);
    cur += sizeof value;
  }
}

void copyBooleans(const LogConfigEntry* entries, std::int32_t count, std::uint8_t*& cur) {
  for (std::int32_t k = 0; k < count; ++k)
    *cur++ = static_cast<std::uint8_t>(*static_cast<const BoolWord*>(trendValueAddress(entries[k].valueRef)) & 0xFF);
}

// The layout presets the counter to the interval, so a run's first call stores a row at once.
// After that, at a 40 ms interval, the 10 ms group stores on every fourth call.
void sample(int group) {
  std::int32_t& cycle = DataLog_Cycle[group];
  ++cycle;
  if (cycle * kTrendGroupPeriodMs[group] < TrendSampleInterval) return;
  cycle = 0;

  // Indexing c[0] to c[2] relies on trendClass placing a group's three types next to each other.
  TrendClassState* c = &trendClasses[trendClass(group, 0)];
  copyColumn<float>(c[0].staticFirst, c[0].staticCount, c[0].region.cur);
  copyColumn<float>(c[0].dynamicFirst, c[0].dynamicCount, c[0].region.cur);
  copyColumn<std::int32_t>(c[1].staticFirst, c[1].staticCount, c[1].region.cur);
  copyColumn<std::int32_t>(c[1].dynamicFirst, c[1].dynamicCount, c[1].region.cur);
  copyBooleans(c[2].staticFirst, c[2].staticCount, c[2].region.cur);
  copyBooleans(c[2].dynamicFirst, c[2].dynamicCount, c[2].region.cur);

  const bool continuous = *trendWords.continuing == 1;
  bool wrapped = false;
  for (int t = 0; t < kTrendTypes; ++t) {
    const TrendRegion& r = c[t].region;
    // An empty ring has begin equal to end and would otherwise count as wrapped on every row.
    if (r.begin != r.end && r.cur >= r.end) wrapped = true;
  }
  if (wrapped) {
    for (int t = 0; t < kTrendTypes; ++t) c[t].region.cur = c[t].region.begin;
    TrendBufferFull = 1;
    if (continuous && ContinuousDatalogCollectSection == 2) RequestDatalogPrintOnMFT = 1;
    return;
  }
  if (continuous && ContinuousDatalogCollectSection == 1)
    for (int t = 0; t < kTrendTypes; ++t) {
      const TrendRegion& r = c[t].region;
      // Equality is enough, because the cursor moves by whole rows and the middle lies on a row
      // boundary.
      if (r.begin != r.end && r.cur == r.middle) RequestDatalogPrintOnMFT = 1;
    }
}

void populate(int group) {
  if (!enabled()) return;
  // The boundary runs first, so this pass's row already follows the new collecting state and the
  // new half.
  if (group == 0 && _R160_frame_count == kBoundaryFrameCount) boundary();
  if (TrendCollecting == 1) sample(group);
}

}  // namespace

void populate_R10Data_Log_Values() { populate(0); }
void populate_R20Data_Log_Values() { populate(1); }
void populate_R40Data_Log_Values() { populate(2); }
void populate_R80Data_Log_Values() { populate(3); }
void populate_R160Data_Log_Values() { populate(4); }

void UpdateDataLogOutputValues() {
  const TrendWords& w = trendWords;
  *w.collecting = TrendCollecting;
  *w.bufFull = TrendBufferFull;
  *w.actualMem = TrendActualMemory;
  *w.maxSec = TrendMaxSeconds;
  *w.printing = DATALOG_SLOW_TREND_DLOGPrintFlag == 1 || TrendPrinting == 1 ? 1 : 0;
  *w.pError = TrendPrintError;
  *w.cfgError = TrendConfigError;
  std::memcpy(w.cfgId, TrendConfigId, kStoreStringBytes);
  w.cfgId[kStoreStringBytes - 1] = '\0';
  *w.analogCnt = TrendAnalogCount;
  *w.boolCnt = TrendBoolCount;
  *w.intCnt = TrendIntCount;
  // Cleared only after publishing, so a print that began and ended between two calls still shows
  // once.
  DATALOG_SLOW_TREND_DLOGPrintFlag = 0;
}

// Gives the smallest multiple of the period that reaches the interval, matching the counter in
// sample: at 40 ms, periods 10 and 20 both give 40, while 160 stays 160.
std::int32_t ActualSampleRate(std::int32_t periodMs) {
  if (periodMs >= TrendSampleInterval) return periodMs;
  std::int32_t rate = 2 * periodMs;
  while (rate < TrendSampleInterval) rate += periodMs;
  return rate;
}

void IncRealTime(TimeValue* time, std::int32_t ms) {
  const std::uint64_t usec = time->usec + static_cast<std::uint64_t>(ms) * 1000u;
  time->sec += static_cast<std::uint32_t>(usec / 1000000u);
  time->usec = static_cast<std::uint32_t>(usec % 1000000u);
}

std::int32_t percentDatalogBufferToPrint() {
  if (*trendWords.continuing == 1) return 50;
  if (TrendBufferFull == 1) return 100;
  // The first ring holding data stands for all of them: 250 of 1000 elements gives 25.
  for (int g = 0; g < kTrendGroups; ++g)
    for (int t = 0; t < kTrendTypes; ++t) {
      const TrendRegion& r = trendClasses[trendClass(g, t)].region;
      if (r.cur <= r.begin) continue;
      const std::int64_t element = kTrendElementBytes[t];
      const std::int64_t written = (r.cur - r.begin) / element;
      const std::int64_t held = (r.end - r.begin) / element;
      return held > 0 ? static_cast<std::int32_t>(written * 100 / held) : 0;
    }
  return 0;
}

// Clearing both flags together leaves the boundary no change to act on, so no stop is stamped. A
// run request still standing makes the task's next enabled pass lay out a new recording, unless a
// stop is given.
void TriggerDataLogRefresh() {
  TrendCollecting = 0;
  TrendCollectRequest = 0;
}

void UpdateEventEE() {}
