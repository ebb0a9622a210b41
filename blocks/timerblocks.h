// Timers, latches, toggles, counters and time conversions: their field lists in frame order and
// their steps. Hidden words sit where the value arrays expect them: a timer's previous output
// right after its main output, its elapsed times after its presets.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"
#include "blocks/blockvalues.h"
#include "blocks/fielddefs.h"

namespace timerblocks {

using namespace fields;

inline constexpr int kMaxInputs = 255;

// Where an expired or inactive elapsed time is parked: above any preset, so it stays expired.
inline constexpr float kParked = 1e38f;

// Whole seconds left of a preset, truncated; never below 0 (a not-a-number gives 0 too).
inline std::int32_t remainingSeconds(float preset, float elapsed) {
  const std::int32_t r = realToInt(preset - elapsed);
  return r < 0 ? 0 : r;
}

// DELAY: on-delay DLY_TIME and off-delay NEG_DTIME; an unwired delay is 0.
inline constexpr FieldDef kDelayFields[] = {
    out("DELAY", Bool), hidden("prev_out", Bool), out("R_TIME", Int),
    in("IN", Bool), optionalIn("DLY_TIME", Real), optionalIn("NEG_DTIME", Real),
    hidden("on_elapsed", Real), hidden("off_elapsed", Real),
};
inline constexpr Field<Bool> kDelay = fieldOf(kDelayFields, "DELAY");
inline constexpr Field<Bool> kDelayPrev = fieldOf(kDelayFields, "prev_out");
inline constexpr Field<Int> kDelayRTime = fieldOf(kDelayFields, "R_TIME");
inline constexpr Field<Bool> kDelayIn = fieldOf(kDelayFields, "IN");
inline constexpr Field<Real> kDelayOn = fieldOf(kDelayFields, "DLY_TIME");
inline constexpr Field<Real> kDelayOff = fieldOf(kDelayFields, "NEG_DTIME");
inline constexpr Field<Real> kDelayOnElapsed = fieldOf(kDelayFields, "on_elapsed");
inline constexpr Field<Real> kDelayOffElapsed = fieldOf(kDelayFields, "off_elapsed");
void delayStep(const BlockFrame& f);

// ONE_SHOT: a pulse of DLY_TIME seconds on the rising TRIGGER; RST ends or prevents it.
inline constexpr FieldDef kOneShotFields[] = {
    out("ONE_SHOT", Bool), hidden("prev_out", Bool), out("R_TIME", Int),
    in("TRIGGER", Bool), in("DLY_TIME", Real), hidden("elapsed", Real), optionalIn("RST", Bool),
};
inline constexpr Field<Bool> kShot = fieldOf(kOneShotFields, "ONE_SHOT");
inline constexpr Field<Bool> kShotPrev = fieldOf(kOneShotFields, "prev_out");
inline constexpr Field<Int> kShotRTime = fieldOf(kOneShotFields, "R_TIME");
inline constexpr Field<Bool> kShotTrigger = fieldOf(kOneShotFields, "TRIGGER");
inline constexpr Field<Real> kShotTime = fieldOf(kOneShotFields, "DLY_TIME");
inline constexpr Field<Real> kShotElapsed = fieldOf(kOneShotFields, "elapsed");
inline constexpr Field<Bool> kShotRst = fieldOf(kOneShotFields, "RST");
void oneShotStep(const BlockFrame& f);

// LATCH lets set win, LATCH_R lets any of its resets win. The output is the state.
inline constexpr FieldDef kLatchFields[] = {out("LATCH", Bool), in("SET", Bool), in("RST", Bool)};
inline constexpr Field<Bool> kLatch = fieldOf(kLatchFields, "LATCH");
inline constexpr Field<Bool> kLatchSet = fieldOf(kLatchFields, "SET");
inline constexpr Field<Bool> kLatchRst = fieldOf(kLatchFields, "RST");
inline constexpr FieldDef kLatchRFields[] = {out("LATCH_R", Bool), in("SET", Bool), inEach("RST", Bool)};
inline constexpr Field<Bool> kLatchR = fieldOf(kLatchRFields, "LATCH_R");
inline constexpr Field<Bool> kLatchRSet = fieldOf(kLatchRFields, "SET");
inline constexpr EachField<Bool> kLatchRRst = fieldOf(kLatchRFields, "RST");
void latchStep(const BlockFrame& f);
void latchResetStep(const BlockFrame& f);

// T_FLIPFLOP: per toggle input its edge word, then the input; the optional reset last. With the
// toggle inputs wired, as they are, the edge words stand together right after the output.
inline constexpr FieldDef kFlipFlopFields[] = {
    out("T_FLIPFLOP", Bool), hiddenEach("edge", Bool), inEach("IN", Bool), optionalIn("RST", Bool),
};
inline constexpr Field<Bool> kFlip = fieldOf(kFlipFlopFields, "T_FLIPFLOP");
inline constexpr EachField<Bool> kFlipEdge = fieldOf(kFlipFlopFields, "edge");
inline constexpr EachField<Bool> kFlipIn = fieldOf(kFlipFlopFields, "IN");
inline constexpr Field<Bool> kFlipRst = fieldOf(kFlipFlopFields, "RST");
void flipFlopStep(const BlockFrame& f);

// COUNTER: the count is the output; RST_VAL (0 when unwired) is what a reset loads, IN_1 the
// value CMP_OUT compares with.
inline constexpr FieldDef kCounterFields[] = {
    out("COUNTER", Real), out("CMP_OUT", Bool), hidden("count_edge", Bool), hidden("reset_edge", Bool),
    in("COUNT", Bool), in("RST", Bool), optionalIn("RST_VAL", Int), in("IN_1", Real),
};
inline constexpr Field<Real> kCount = fieldOf(kCounterFields, "COUNTER");
inline constexpr Field<Bool> kCmpOut = fieldOf(kCounterFields, "CMP_OUT");
inline constexpr Field<Bool> kCountEdge = fieldOf(kCounterFields, "count_edge");
inline constexpr Field<Bool> kResetEdge = fieldOf(kCounterFields, "reset_edge");
inline constexpr Field<Bool> kCountIn = fieldOf(kCounterFields, "COUNT");
inline constexpr Field<Bool> kCountRst = fieldOf(kCounterFields, "RST");
inline constexpr Field<Int> kCountRstVal = fieldOf(kCounterFields, "RST_VAL");
inline constexpr Field<Real> kCountCompare = fieldOf(kCounterFields, "IN_1");
void counterStep(const BlockFrame& f);
// Block start-up: a counter starts at its reset value.
void counterStart(const BlockFrame& f);

// ELAP_TIME: runs while ENBL is 1, clears while RST is 1. OUT_1 counts seconds, or hours where
// HOURS is wired to 1; a reset leaves it at RST_VAL (0 when unwired).
inline constexpr FieldDef kElapsedFields[] = {
    out("ELAP_TIME", Time), hidden("fraction", Real), out("OUT_1", Real),
    in("ENBL", Bool), in("RST", Bool), optionalIn("HOURS", Bool), optionalIn("RST_VAL", Real),
};
inline constexpr Field<Time> kElapTime = fieldOf(kElapsedFields, "ELAP_TIME");
inline constexpr Field<Real> kElapFraction = fieldOf(kElapsedFields, "fraction");
inline constexpr Field<Real> kElapOut = fieldOf(kElapsedFields, "OUT_1");
inline constexpr Field<Bool> kElapEnbl = fieldOf(kElapsedFields, "ENBL");
inline constexpr Field<Bool> kElapRst = fieldOf(kElapsedFields, "RST");
inline constexpr Field<Bool> kElapHours = fieldOf(kElapsedFields, "HOURS");
inline constexpr Field<Real> kElapRstVal = fieldOf(kElapsedFields, "RST_VAL");
void elapsedTimeStep(const BlockFrame& f);

// Time conversions: seconds of a time as a real, a real number of seconds as a time, and a time
// broken down as a calendar date.
inline constexpr FieldDef kTimeToRealFields[] = {out("T_TO_AN", Real), in("IN", Time)};
inline constexpr Field<Real> kTimeToRealOut = fieldOf(kTimeToRealFields, "T_TO_AN");
inline constexpr Field<Time> kTimeToRealIn = fieldOf(kTimeToRealFields, "IN");
inline constexpr FieldDef kRealToTimeFields[] = {out("A_TO_T", Time), in("IN", Real)};
inline constexpr Field<Time> kRealToTimeOut = fieldOf(kRealToTimeFields, "A_TO_T");
inline constexpr Field<Real> kRealToTimeIn = fieldOf(kRealToTimeFields, "IN");
inline constexpr FieldDef kBreakdownFields[] = {
    out("YEAR", Real), out("MONTH", Real), out("DAY", Real), out("HOUR", Real),
    out("MIN", Real), out("SEC", Real), out("MICROSEC", Real), in("IN", Time),
};
inline constexpr Field<Real> kYear = fieldOf(kBreakdownFields, "YEAR");
inline constexpr Field<Real> kMonth = fieldOf(kBreakdownFields, "MONTH");
inline constexpr Field<Real> kDay = fieldOf(kBreakdownFields, "DAY");
inline constexpr Field<Real> kHour = fieldOf(kBreakdownFields, "HOUR");
inline constexpr Field<Real> kMin = fieldOf(kBreakdownFields, "MIN");
inline constexpr Field<Real> kSec = fieldOf(kBreakdownFields, "SEC");
inline constexpr Field<Real> kMicrosec = fieldOf(kBreakdownFields, "MICROSEC");
inline constexpr Field<Time> kHmsIn = fieldOf(kBreakdownFields, "IN");
void timeToRealStep(const BlockFrame& f);
void realToTimeStep(const BlockFrame& f);
void breakdownStep(const BlockFrame& f);

}  // namespace timerblocks
