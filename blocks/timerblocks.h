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
void delayStep(const BlockFrame& f);

// ONE_SHOT: a pulse of DLY_TIME seconds on the rising TRIGGER; RST ends or prevents it.
enum : int { kShot, kShotPrev, kShotRTime, kShotTrigger, kShotTime, kShotElapsed, kShotRst };
inline constexpr FieldDef kOneShotFields[] = {
    out("ONE_SHOT", Bool), hidden("prev_out", Bool), out("R_TIME", Int),
    in("TRIGGER", Bool), in("DLY_TIME", Real), hidden("elapsed", Real), optionalIn("RST", Bool),
};
void oneShotStep(const BlockFrame& f);

// LATCH lets set win, LATCH_R lets any of its resets win. The output is the state.
inline constexpr FieldDef kLatchFields[] = {out("LATCH", Bool), in("SET", Bool), in("RST", Bool)};
inline constexpr FieldDef kLatchRFields[] = {out("LATCH_R", Bool), in("SET", Bool), inEach("RST", Bool)};
void latchStep(const BlockFrame& f);
void latchResetStep(const BlockFrame& f);

// T_FLIPFLOP: per toggle input its edge word, then the input; the optional reset last. With the
// toggle inputs wired, as they are, the edge words stand together right after the output.
inline constexpr FieldDef kFlipFlopFields[] = {
    out("T_FLIPFLOP", Bool), hiddenEach("edge", Bool), inEach("IN", Bool), optionalIn("RST", Bool),
};
void flipFlopStep(const BlockFrame& f);

// COUNTER: the count is the output; RST_VAL (0 when unwired) is what a reset loads, IN_1 the
// value CMP_OUT compares with.
inline constexpr FieldDef kCounterFields[] = {
    out("COUNTER", Real), out("CMP_OUT", Bool), hidden("count_edge", Bool), hidden("reset_edge", Bool),
    in("COUNT", Bool), in("RST", Bool), optionalIn("RST_VAL", Int), in("IN_1", Real),
};
void counterStep(const BlockFrame& f);
// Block start-up: a counter starts at its reset value.
void counterStart(const BlockFrame& f);

// ELAP_TIME: runs while ENBL is 1, clears while RST is 1. OUT_1 counts seconds, or hours where
// HOURS is wired to 1; a reset leaves it at RST_VAL (0 when unwired).
inline constexpr FieldDef kElapsedFields[] = {
    out("ELAP_TIME", Time), hidden("fraction", Real), out("OUT_1", Real),
    in("ENBL", Bool), in("RST", Bool), optionalIn("HOURS", Bool), optionalIn("RST_VAL", Real),
};
void elapsedTimeStep(const BlockFrame& f);

// Time conversions: seconds of a time as a real, a real number of seconds as a time, and a time
// broken down as a calendar date.
inline constexpr FieldDef kTimeToRealFields[] = {out("T_TO_AN", Real), in("IN", Time)};
inline constexpr FieldDef kRealToTimeFields[] = {out("A_TO_T", Time), in("IN", Real)};
enum : int { kYear, kMonth, kDay, kHour, kMin, kSec, kMicrosec, kHmsIn };
inline constexpr FieldDef kBreakdownFields[] = {
    out("YEAR", Real), out("MONTH", Real), out("DAY", Real), out("HOUR", Real),
    out("MIN", Real), out("SEC", Real), out("MICROSEC", Real), in("IN", Time),
};
void timeToRealStep(const BlockFrame& f);
void realToTimeStep(const BlockFrame& f);
void breakdownStep(const BlockFrame& f);

}  // namespace timerblocks
