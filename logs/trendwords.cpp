// The words of sheet DATALOG_SLOW that the trend log reads and publishes, bound by name once
// before the rate groups run. An application without the trend block (a test application) leaves
// them on private words: the enable reads 0 and the log rests.
#include <cstdint>

#include "data/varlookup.h"
#include "logs/trendlog.h"

namespace {

struct PrivateWords {
  BoolWord words[16] = {};
  std::int32_t ints[8] = {};
  StoreString id = {};
  TimeValue time = {};
} unbound;

TrendWords unboundWords() {
  BoolWord* b = unbound.words;
  std::int32_t* i = unbound.ints;
  return {b + 0, i + 0, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, unbound.id, i + 1, i + 2, i + 3,
          i + 4, i + 5, b + 7, b + 8, b + 9, b + 10, i + 6, i + 7, b + 11, &unbound.time};
}

template <typename T>
void bind(T*& slot, const char* name, char type) {
  void* address = nullptr;
  if (get_dbug_address(name, &type, 0, &address, nullptr) == kLookupFound) slot = static_cast<T*>(address);
}

}  // namespace

TrendWords trendWords = unboundWords();

std::int32_t BindTrendWords() {
  TrendWords& w = trendWords;
  w = unboundWords();
  bind(w.enable, "DATALOG_SLOW.TREND_DLOG.B_ENABLE", kTypeBool);
  bind(w.reqSec, "DATALOG_SLOW.TREND_DLOG.REQ_SEC", kTypeInt);
  bind(w.continuing, "DATALOG_SLOW.TREND_DLOG.CONTINUING", kTypeBool);
  bind(w.collecting, "DATALOG_SLOW.TREND_DLOG.COLLECTING", kTypeBool);
  bind(w.bufFull, "DATALOG_SLOW.TREND_DLOG.BUF_FULL", kTypeBool);
  bind(w.printing, "DATALOG_SLOW.TREND_DLOG.PRINTING", kTypeBool);
  bind(w.pError, "DATALOG_SLOW.TREND_DLOG.P_ERROR", kTypeBool);
  bind(w.cfgError, "DATALOG_SLOW.TREND_DLOG.CFG_ERROR", kTypeBool);
  bind(w.cfgId, "DATALOG_SLOW.TREND_DLOG.CFG_ID", kTypeString);
  bind(w.actualMem, "DATALOG_SLOW.TREND_DLOG.ACTUAL_MEM", kTypeInt);
  bind(w.maxSec, "DATALOG_SLOW.TREND_DLOG.MAX_SEC", kTypeInt);
  bind(w.analogCnt, "DATALOG_SLOW.TREND_DLOG.ANALOG_CNT", kTypeInt);
  bind(w.intCnt, "DATALOG_SLOW.TREND_DLOG.INT_CNT", kTypeInt);
  bind(w.boolCnt, "DATALOG_SLOW.TREND_DLOG.BOOL_CNT", kTypeInt);
  bind(w.eventStrt, "DATALOG_SLOW.EVENT_STRT.OR", kTypeBool);
  bind(w.eventStp, "DATALOG_SLOW.EVENT_STP.OR", kTypeBool);
  bind(w.print, "DATALOG_SLOW.PRINT.OR", kTypeBool);
  bind(w.stopPrt, "DATALOG_SLOW.STOP_PRT.OR", kTypeBool);
  bind(w.slot, "DATALOG_SLOW.CNTATOI.OUT_1", kTypeInt);
  bind(w.minIntvl, "DATALOG_SLOW.MININTVL.I_SW", kTypeInt);
  bind(w.contin, "DATALOG_SLOW.CONTIN.B_SW", kTypeBool);
  bind(w.tod, "VORNTARN_IO.RTC.TOD", kTypeTime);
  return 0;
}
