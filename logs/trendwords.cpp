// The words of sheet DATALOG_SLOW that the trend log reads and publishes, bound by name once
// before the rate groups run. An application without the trend block (a test application) leaves
// them on private words: the enable reads 0 and the log rests.
#include <cstdint>

#include "executive/startbindings.h"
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

}  // namespace

TrendWords trendWords = unboundWords();

namespace {

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kOptional = WordNeed::Optional;

const WordBinding kTrendBindings[] = {
    {"DATALOG_SLOW.TREND_DLOG.B_ENABLE", kTypeBool, kFull, SlotOf(trendWords.enable), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.REQ_SEC", kTypeInt, kFull, SlotOf(trendWords.reqSec), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.CONTINUING", kTypeBool, kFull, SlotOf(trendWords.continuing), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.COLLECTING", kTypeBool, kFull, SlotOf(trendWords.collecting), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.BUF_FULL", kTypeBool, kFull, SlotOf(trendWords.bufFull), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.PRINTING", kTypeBool, kFull, SlotOf(trendWords.printing), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.P_ERROR", kTypeBool, kFull, SlotOf(trendWords.pError), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.CFG_ERROR", kTypeBool, kFull, SlotOf(trendWords.cfgError), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.CFG_ID", kTypeString, kFull, SlotOf(trendWords.cfgId), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.ACTUAL_MEM", kTypeInt, kFull, SlotOf(trendWords.actualMem), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.MAX_SEC", kTypeInt, kFull, SlotOf(trendWords.maxSec), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.ANALOG_CNT", kTypeInt, kFull, SlotOf(trendWords.analogCnt), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.INT_CNT", kTypeInt, kFull, SlotOf(trendWords.intCnt), kOptional},
    {"DATALOG_SLOW.TREND_DLOG.BOOL_CNT", kTypeInt, kFull, SlotOf(trendWords.boolCnt), kOptional},
    {"DATALOG_SLOW.EVENT_STRT.OR", kTypeBool, kFull, SlotOf(trendWords.eventStrt), kOptional},
    {"DATALOG_SLOW.EVENT_STP.OR", kTypeBool, kFull, SlotOf(trendWords.eventStp), kOptional},
    {"DATALOG_SLOW.PRINT.OR", kTypeBool, kFull, SlotOf(trendWords.print), kOptional},
    {"DATALOG_SLOW.STOP_PRT.OR", kTypeBool, kFull, SlotOf(trendWords.stopPrt), kOptional},
    {"DATALOG_SLOW.CNTATOI.OUT_1", kTypeInt, kFull, SlotOf(trendWords.slot), kOptional},
    {"DATALOG_SLOW.MININTVL.I_SW", kTypeInt, kFull, SlotOf(trendWords.minIntvl), kOptional},
    {"DATALOG_SLOW.CONTIN.B_SW", kTypeBool, kFull, SlotOf(trendWords.contin), kOptional},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, kFull, SlotOf(trendWords.tod), kOptional},
};

}  // namespace

const WordTable kTrendWords = {"logs", kTrendBindings};

std::int32_t BindTrendWords() {
  trendWords = unboundWords();
  return BindWordsForStart(kTrendWords);
}
