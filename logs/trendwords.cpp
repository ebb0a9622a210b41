// The words of sheet DATALOG_SLOW that the trend log reads and publishes, bound by name once
// before the rate groups run. An application without the trend block (a test application) leaves
// them on private words: the enable reads 0 and the log rests.
#include <cstdint>

#include "executive/startbindings.h"
#include "logs/trendlog.h"

namespace {

struct PrivateWords {
  // Indices 0 to 11 are handed out below; 12 to 15 are spare.
  BoolWord words[16] = {};
  // All eight are handed out, 0 to 7. One more integer word needs a larger array, since i + 8
  // would point past its end.
  std::int32_t ints[8] = {};
  StoreString id = {};
  TimeValue time = {};
} unbound;

// Gives each word its own cell, so a write through one pointer never shows up in another word. It
// sets pointers only: values already written to the cells stay.
TrendWords unboundWords() {
  BoolWord* b = unbound.words;
  std::int32_t* i = unbound.ints;
  // The values are matched to the members of TrendWords by position. Two of the same type that
  // change places still compile, so keep this list in step with the declaration.
  return {b + 0, i + 0, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, unbound.id, i + 1, i + 2, i + 3,
          i + 4, i + 5, b + 7, b + 8, b + 9, b + 10, i + 6, i + 7, b + 11, &unbound.time};
}

}  // namespace

TrendWords trendWords = unboundWords();

namespace {

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kRequired = WordNeed::Required;

// Each row ties a full name and a type to one member of trendWords. A new word needs a row here as
// well as a private cell in unboundWords.
const WordBinding kTrendBindings[] = {
    {"DATALOG_SLOW.TREND_DLOG.B_ENABLE", kTypeBool, kFull, SlotOf(trendWords.enable), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.REQ_SEC", kTypeInt, kFull, SlotOf(trendWords.reqSec), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.CONTINUING", kTypeBool, kFull, SlotOf(trendWords.continuing), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.COLLECTING", kTypeBool, kFull, SlotOf(trendWords.collecting), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.BUF_FULL", kTypeBool, kFull, SlotOf(trendWords.bufFull), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.PRINTING", kTypeBool, kFull, SlotOf(trendWords.printing), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.P_ERROR", kTypeBool, kFull, SlotOf(trendWords.pError), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.CFG_ERROR", kTypeBool, kFull, SlotOf(trendWords.cfgError), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.CFG_ID", kTypeString, kFull, SlotOf(trendWords.cfgId), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.ACTUAL_MEM", kTypeInt, kFull, SlotOf(trendWords.actualMem), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.MAX_SEC", kTypeInt, kFull, SlotOf(trendWords.maxSec), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.ANALOG_CNT", kTypeInt, kFull, SlotOf(trendWords.analogCnt), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.INT_CNT", kTypeInt, kFull, SlotOf(trendWords.intCnt), kRequired},
    {"DATALOG_SLOW.TREND_DLOG.BOOL_CNT", kTypeInt, kFull, SlotOf(trendWords.boolCnt), kRequired},
    {"DATALOG_SLOW.EVENT_STRT.OR", kTypeBool, kFull, SlotOf(trendWords.eventStrt), kRequired},
    {"DATALOG_SLOW.EVENT_STP.OR", kTypeBool, kFull, SlotOf(trendWords.eventStp), kRequired},
    {"DATALOG_SLOW.PRINT.OR", kTypeBool, kFull, SlotOf(trendWords.print), kRequired},
    {"DATALOG_SLOW.STOP_PRT.OR", kTypeBool, kFull, SlotOf(trendWords.stopPrt), kRequired},
    {"DATALOG_SLOW.CNTATOI.OUT_1", kTypeInt, kFull, SlotOf(trendWords.slot), kRequired},
    {"DATALOG_SLOW.MININTVL.I_SW", kTypeInt, kFull, SlotOf(trendWords.minIntvl), kRequired},
    {"DATALOG_SLOW.CONTIN.B_SW", kTypeBool, kFull, SlotOf(trendWords.contin), kRequired},
    {"VORNTARN_IO.RTC.TOD", kTypeTime, kFull, SlotOf(trendWords.tod), kRequired},
};

}  // namespace

const WordTable kTrendWords = {"logs", kTrendBindings};

std::int32_t BindTrendWords() {
  // Goes first, so that a word the binding leaves untouched points to its private cell and not to
  // a target from an earlier call. The assignment keeps trendWords the same object, the one the
  // table's slots refer to.
  trendWords = unboundWords();
  return BindWordsForStart(kTrendWords);
}
