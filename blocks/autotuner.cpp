// The optimiser of the self-optimising PID. While its enable is off it only runs the PID law with
// the wired gains. When the enable rises it tunes the live loop in three phases: it holds the
// output and measures the noise of the measurement; it switches the output between two levels
// each time the measurement leaves a band around the reference (a relay test that makes the loop
// oscillate) and derives gains from the oscillation's amplitude and period; then it closes the
// loop with the new gains, applies two set-point steps, corrects the integral gain from the first
// and grades the second. Any disturbance ends the test with a fault code and returns the loop
// to the wired gains without a bump.
#include <cmath>

#include "blocks/pidopti.h"

namespace {

// An empty range starts with its minimum above its maximum, so the first sample replaces both
// ends.
constexpr double kEmptyMin = 3e38;
constexpr double kEmptyMax = -3e38;

// One bit per alarm, collected with |= so that several can stand together: level limit and shape
// give 8 + 16 = 24. They hold until enable goes off.
enum : std::uint32_t {
  kAlarmFastSample = 1,
  kAlarmOvershoot = 2,
  kAlarmSluggish = 4,
  kAlarmLevelLimit = 8,
  kAlarmShape = 16,
  kAlarmPvSwing = 32,
  kAlarmSlowHalf = 64,
};

// What one call sees, after the measurement is chosen by the process type.
struct Call {
  std::int32_t rateMode;
  std::uint32_t selected;
  std::int32_t form;
  std::int32_t threshMode;
  bool droopType;
  // Proportional, integral and sdr, in the same order as the state's active and proposed arrays,
  // so that setGains can copy between them.
  double wired[3];
  double thresh, pv, sp, track, outMoveLimit, respTime, fastSlow, dt, droop;
  // meas and ref are droop and its reference for droop types, otherwise pv and sp. limit is the
  // size of the matching move limit and dir its sign, which gives the direction of the set-point
  // steps.
  double meas, ref, limit, dir, settle;
};

void clearExtremes(PidOptiState& s) {
  s.runMin = kEmptyMin;
  s.runMax = kEmptyMax;
  s.pvMin = kEmptyMin;
  s.pvMax = kEmptyMax;
  s.settlePvMin = kEmptyMin;
  s.settlePvMax = kEmptyMax;
}

void clearCycles(PidOptiState& s) {
  for (int k = 0; k < kOptiHalfCycles; ++k) {
    s.switchTime[k] = s.cycleMax[k] = s.cycleMin[k] = s.cycleUp[k] = s.cycleDown[k] = s.reentry[k] = 0.0;
  }
}

// The relay test starts over: a new window, levels and steps cleared.
void restartTest(PidOptiState& s) {
  s.stateTimer = s.testTimer = 0.0;
  s.halfCycle = 1;
  clearExtremes(s);
  s.recUpLevel = kEmptyMax;
  s.recDownLevel = kEmptyMin;
  // Above 40 means that no window is chosen yet; record picks one once a second half-cycle in a
  // row completes.
  s.windowStart = 41;
  // The first switch after a restart keeps the levels settlePass chose, because no full swing has
  // been seen to adapt them from.
  s.adapting = 0;
  s.upTimedOut = s.downTimedOut = 1;
  s.curReentry = 0.0;
  s.relayGain = 0.0;
  s.measCoeff = 0.3;
  s.upStep = s.downStep = 0.0;
  s.timeoutHistory = 0.0;
}

void setGains(double* to, const double* from) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}

// The extremes of the half-cycle for the record; for droop types the swing of PV widens them.
void halfCycleExtremes(PidOptiState& s, const Call& c, double& hi, double& lo) {
  // For droop types the extra swing of PV is added to the peak, at most doubling its distance from
  // the reference. With ref 50 and runMax 51, a rise of 0.4 gives 51.4, but a rise of 3 gives 52.
  hi = s.runMax;
  lo = s.runMin;
  if (!c.droopType) return;
  if (c.pv < s.pvMin) s.pvMin = c.pv;
  if (c.pv > s.pvMax) s.pvMax = c.pv;
  const double rise = s.pvMax - s.settlePvMax;
  if (rise > s.runMax - c.ref)
    hi = 2.0 * s.runMax - c.ref;
  else if (rise >= 0.0)
    hi = s.runMax + rise;
  const double fall = s.settlePvMin - s.pvMin;
  if (fall > c.ref - s.runMin)
    lo = 2.0 * s.runMin - c.ref;
  else if (fall >= 0.0)
    lo = s.runMin - fall;
}

void record(PidOptiState& s, double hi, double lo) {
  // Two half-cycles are skipped before the window so that the oscillation can settle: recording
  // half-cycle 2 sets the start to 4, and identify then uses half-cycles 4 to 12.
  if (s.halfCycle > 1 && s.windowStart > 40) s.windowStart = static_cast<std::int32_t>(s.halfCycle) + 2;
  const int k = static_cast<int>(s.halfCycle) - 1;
  s.switchTime[k] = s.testTimer;
  s.cycleMax[k] = hi;
  s.cycleMin[k] = lo;
  s.cycleUp[k] = s.recUpLevel;
  s.cycleDown[k] = s.recDownLevel;
  s.reentry[k] = s.curReentry;
  // Zero marks that the measurement has not yet come back into the band in the new half-cycle.
  s.curReentry = 0.0;
  ++s.halfCycle;
}

void halfCycleAlarms(PidOptiState& s, const Call& c, double hi, double lo) {
  // record has already advanced the count, so the half-cycle just finished sits at index count -
  // 2. A timeout sets the count to 1 and the window to 41, which keeps both checks off.
  const auto count = static_cast<std::int32_t>(s.halfCycle);
  if (c.droopType && count > s.windowStart && s.windowStart < 40 && s.pvMax - s.pvMin > hi - lo)
    s.alarm |= kAlarmPvSwing;
  if (count > 2 && s.windowStart < 40) {
    const int k = count - 2;
    const auto slow = static_cast<float>(0.75 * c.respTime);
    if (s.reentry[k] - s.reentry[k - 1] > slow) s.alarm |= kAlarmSlowHalf;
  }
}

// A new step from how far the half-cycle went: too far shrinks it, barely out of the band doubles
// it and restarts the window, a half-cycle that never left the band multiplies it.
double adaptStep(double step, bool otherTimedOut, bool timeout, double beyond, double h, bool& restart) {
  // The tests run in order and the first match wins. With h = 0.2, an excursion of 1.3 (above 1.2)
  // shrinks the step to 0.75 of itself, 0.21 (below 0.22) doubles it and restarts the window, and
  // 0.5 gives 1.5 times. A direction that timed out last time is doubled, or quadrupled if the
  // measurement did not even reach the reference. restart is set but not cleared here, so the
  // caller starts it at false.
  if (otherTimedOut) return beyond < 0.0 ? step * 4.0 : step * 2.0;
  if (beyond > 6.0 * h) return step * 0.75;
  if (timeout) return step;
  if (beyond < 1.1 * h) {
    restart = true;
    return step * 2.0;
  }
  return step * 1.5;
}

void identify(PidOptiState& s, const Call& c, std::int32_t form);

// One pass of the relay test, output up (state 3) or down (state 4).
void relayPass(PidOptiState& s, const Call& c, std::int32_t form) {
  const bool up = s.state == 3;
  // Tested before this pass adds anything, so identify runs on the pass after the window's ninth
  // half-cycle was recorded, while the output still stands at the level just switched to.
  if (static_cast<std::int32_t>(s.halfCycle) > s.windowStart + 8) {
    identify(s, c, form);
    return;
  }
  if (s.halfCycle > kOptiHalfCycles || s.testTimer > 40.0 * c.respTime) {
    s.fault = 6;
    return;
  }
  if (up) {
    // After the switch the measurement runs on in the old direction before it turns, so the up
    // half-cycle finds the minimum and the down half-cycle the maximum.
    if (s.filtMeas < s.runMin) s.runMin = s.filtMeas;
    if (s.filtMeas > s.lowerBand && s.curReentry == 0.0) s.curReentry = s.testTimer;
  } else {
    if (s.filtMeas > s.runMax) s.runMax = s.filtMeas;
    if (s.filtMeas < s.upperBand && s.curReentry == 0.0) s.curReentry = s.testTimer;
  }
  double hi = 0.0, lo = 0.0;
  halfCycleExtremes(s, c, hi, lo);

  bool moved = false, timeout = false;
  if (up && s.filtMeas > s.upperBand) {
    // The level is noted before record stores it, and before the opposite level is adapted below,
    // so each record carries the levels that produced its swing.
    s.recUpLevel = s.upLevel;
    record(s, hi, lo);
    if (s.timeoutHistory == 2.0) s.timeoutHistory = 3.0;
    s.upTimedOut = 0;
    moved = true;
  } else if (!up && s.filtMeas < s.lowerBand) {
    s.recDownLevel = s.downLevel;
    record(s, hi, lo);
    if (s.timeoutHistory == 1.0) s.timeoutHistory = 2.0;
    s.downTimedOut = 0;
    moved = true;
  } else if (s.stateTimer > c.respTime) {
    s.windowStart = 41;
    s.halfCycle = 1;
    moved = timeout = true;
    if (up) {
      s.upTimedOut = 1;
      if (s.timeoutHistory == 0.0) s.timeoutHistory = 1.0;
    } else {
      s.downTimedOut = 1;
      // History reaches 3 after an up timeout, a down crossing and an up crossing in that order; a
      // down timeout then shows that the loop still cannot keep oscillating.
      if (s.timeoutHistory == 3.0) s.alarm |= kAlarmSlowHalf;
    }
  }
  if (!moved) {
    s.output = up ? s.upLevel : s.downLevel;
    return;
  }
  // From here up still names the half-cycle that ended, while s.state names the one that begins.
  s.state = up ? 4 : 3;
  s.stateTimer = 0.0;
  if (s.adapting != 0) {
    bool restart = false;
    if (up) {
      const double h = c.ref - s.lowerBand;
      // The minimum found while the output was up is the result of the previous down level, so it
      // is the down step that is corrected from it.
      s.downStep = adaptStep(s.downStep, s.downTimedOut != 0, timeout, c.ref - lo, h, restart);
      s.downLevel = s.heldOutput - s.downStep;
    } else {
      const double h = s.upperBand - c.ref;
      s.upStep = adaptStep(s.upStep, s.upTimedOut != 0, timeout, hi - c.ref, h, restart);
      s.upLevel = s.heldOutput + s.upStep;
    }
    if (restart) s.windowStart = 41;
    halfCycleAlarms(s, c, hi, lo);
    if (up) {
      // The level is kept at or above 0 and within outMoveLimit of the held output, and the alarm
      // comes from 99 % of that limit. With 50 held and a limit of 10, a level of 38 raises the
      // alarm and becomes 40.
      if (s.downLevel < 0.0) {
        s.downLevel = 0.0;
        s.alarm |= kAlarmLevelLimit;
      } else if (s.downLevel <= s.heldOutput - 0.99 * c.outMoveLimit) {
        s.alarm |= kAlarmLevelLimit;
      }
      if (s.downLevel < s.heldOutput - c.outMoveLimit) s.downLevel = s.heldOutput - c.outMoveLimit;
    } else {
      if (s.upLevel > 100.0) {
        s.upLevel = 100.0;
        s.alarm |= kAlarmLevelLimit;
      } else if (s.upLevel >= s.heldOutput + 0.99 * c.outMoveLimit) {
        s.alarm |= kAlarmLevelLimit;
      }
      if (s.upLevel > s.heldOutput + c.outMoveLimit) s.upLevel = s.heldOutput + c.outMoveLimit;
    }
  }
  // The extreme that the new half-cycle searches for starts from the present value; the other one
  // is kept, because the next record pairs the two.
  if (up) {
    s.runMax = s.filtMeas;
    if (c.droopType) s.pvMax = c.pv;
  } else {
    s.runMin = s.filtMeas;
    if (c.droopType) s.pvMin = c.pv;
  }
  s.adapting = 1;
  s.output = up ? s.downLevel : s.upLevel;
}

// From the window of nine recorded half-cycles: the relay gain, the period and the shape of the
// oscillation, and from them the proposed gains.
void identify(PidOptiState& s, const Call& c, std::int32_t form) {
  const int w = s.windowStart;
  // Half-cycles are numbered from 1, the arrays from 0. The latest window that passes starts at
  // 30.
  if (w + 8 > 38) {
    s.fault = 4;
    return;
  }
  double largest = 0.0, gainSum = 0.0, periodSum = 0.0, shapeSum = 0.0;
  double gMin = kEmptyMin, gMax = kEmptyMax, tMin = kEmptyMin, tMax = kEmptyMax;
  for (int h = w; h <= w + 8; ++h) {
    const int k = h - 1;
    const double amplitude = s.cycleMax[k] - s.cycleMin[k];
    if (amplitude > largest) largest = amplitude;
    // A fault found inside the loop does not leave it; the test after the loop returns before any
    // sum is used.
    if (!(amplitude > 0.0) || !(s.upperBand > s.lowerBand)) s.fault = 4;
    if (h < w + 6) {
      // Output swing per unit of measurement swing, taken from the first six half-cycles. Each
      // period spans two switches, so the sixth one reaches the eighth half-cycle.
      const double g = (s.cycleUp[k] - s.cycleDown[k]) / amplitude;
      if (g > 0.0)
        gainSum += g;
      else
        s.fault = 4;
      if (g < gMin) gMin = g;
      if (g > gMax) gMax = g;
      double period = s.switchTime[k + 2] - s.switchTime[k];
      // The floor keeps the reciprocals below finite, at most 20 per second.
      if (period < 0.05) period = 0.05;
      periodSum += period;
      if (period < tMin) tMin = period;
      if (period > tMax) tMax = period;
    }
    // Scales the time spent crossing the band up to the whole swing. For a straight-sided wave of
    // period 8 s, amplitude 4 and band 1, a crossing takes 1 s and each term is 4 s; six terms
    // make 24 = 3 * 8, so shapeRatio is 0. Faster crossings bring it towards 1.
    if (h > w + 2) shapeSum += amplitude / (s.upperBand - s.lowerBand) * (s.switchTime[k] - s.reentry[k]);
  }
  if (s.fault != 0) return;
  const double tu = periodSum / 6.0;
  double f = 1.0 / tu;
  double g = gainSum / 6.0;
  // Equivalent to the longest period being more than 21 times the shortest.
  if (std::fabs(1.0 / tMin - 1.0 / tMax) > 20.0 / tMax) {
    s.fault = 3;
    return;
  }
  const double fs = c.fastSlow;
  // fastSlow blends towards the cautious or the fast end: 0 takes the lowest gain and longest
  // period, 50 the means, 100 the highest gain and shortest period. At 25 the result is halfway
  // between lowest and mean.
  if (fs < 50.0) {
    g = (fs * g + (50.0 - fs) * gMin) / 50.0;
    f = (fs * f + (50.0 - fs) / tMax) / 50.0;
  } else {
    g = ((100.0 - fs) * g + (fs - 50.0) * gMax) / 50.0;
    f = ((100.0 - fs) * f + (fs - 50.0) / tMin) / 50.0;
  }
  // Stored before the shape correction below; checkPass compares this uncorrected gain with the
  // steady one.
  s.relayGain = g;
  s.avgPeriod = tu;
  s.shapeRatio = 1.0 - shapeSum / (3.0 * tu);
  // A shape ratio up to 0.5 leaves the result alone, above 0.55 raises the alarm, and from 0.9 the
  // correction stays at 3. It raises the frequency and lowers the gain by the same factor.
  double m = 5.0 * s.shapeRatio - 1.5;
  if (m < 1.0) m = 1.0;
  if (m > 3.0) {
    m = 3.0;
    s.alarm |= kAlarmShape;
  } else if (m > 1.25) {
    s.alarm |= kAlarmShape;
  }
  f *= m;
  s.monitor = f;
  g /= m;
  // Slower loops get a heavier filter: dt 0.04 s with a response time of 10 s gives 0.08.
  s.measCoeff = c.dt * 20.0 / c.respTime;
  if (s.measCoeff > 0.3) s.measCoeff = 0.3;

  // Scales the proportional gain from 0.25 at fastSlow 0 through 1.125 at 50 to 2.0 at 100.
  const double k = 0.0175 * fs + 0.25;
  // The wired sdr decides on which side of 1 the proposed one lies; 6.8531 and 0.1459 are
  // reciprocals of each other.
  const bool lead = c.wired[2] > 1.0;
  if (form == 1) {
    s.proposed[0] = 0.2 * g * k;
    s.proposed[1] = 0.0;
    s.proposed[2] = lead ? 100.0 : 0.01;
  } else if (form == 2 || !(f > 0.0)) {
    s.proposed[0] = (form == 2 ? 0.3 : 0.35) * g * k;
    s.proposed[1] = (form == 2 ? 0.4 : 0.76) * f;
    s.proposed[2] = lead ? 100.0 : 0.01;
  } else {
    s.proposed[0] = 0.35 * g * k;
    s.proposed[1] = 0.76 * f;
    s.proposed[2] = lead ? 6.8531 : 0.1459;
  }
  // Fewer than 40 passes in the shortest period; at dt 0.04 s that is a period below 1.6 s.
  if (40.0 * c.dt > tMin) s.alarm |= kAlarmFastSample;

  // The level already on the output is held on, so entering state 7 does not move it.
  s.holdLevel = s.state == 3 ? s.upLevel : s.downLevel;
  s.output = s.holdLevel;
  setGains(s.active, s.proposed);
  s.state = 7;
  s.stateTimer = 0.0;

  // The upper limit is applied last and wins: a noise band of 0.2 and a largest swing of 2.0 ask
  // for 0.4, but a move limit of 1.2 allows 0.3.
  double step = s.upperBand - c.ref;
  if (step < largest / 5.0) step = largest / 5.0;
  if (step > c.limit / 4.0) step = c.limit / 4.0;
  s.testStep = step;
  s.upperBand = c.ref + step;
}

// Settling: the output holds while the noise of the measurement is measured; then the band and
// the first step are set and the relay test begins.
void settlePass(PidOptiState& s, const Call& c, double outMoveLimit) {
  s.output = s.heldOutput;
  s.proposed[0] = s.proposed[1] = s.proposed[2] = 0.0;
  // The first settle time passes unmeasured so that the loop can come to rest at the held output;
  // the second collects the extremes, and the first pass after it sets up the relay.
  if (s.stateTimer <= c.settle) return;
  if (s.stateTimer <= 2.0 * c.settle) {
    if (s.filtMeas < s.runMin) s.runMin = s.filtMeas;
    if (s.filtMeas > s.runMax) s.runMax = s.filtMeas;
    if (c.droopType) {
      if (c.pv < s.settlePvMin) s.settlePvMin = s.pvMin = c.pv;
      if (c.pv > s.settlePvMax) s.settlePvMax = s.pvMax = c.pv;
    } else {
      s.settlePvMin = s.settlePvMax = s.pvMin = s.pvMax = 0.0;
    }
    return;
  }
  // The floor is 0.05 % of the reference, 1.8 at 3600. The band lies one full noise swing to each
  // side of the reference; more than a tenth of the move limit is too noisy to test and gives
  // fault 2.
  double noise = s.runMax - s.runMin;
  if (noise < c.ref * 0.0005) noise = c.ref * 0.0005;
  s.upperBand = c.ref + noise;
  s.lowerBand = c.ref - noise;
  if (s.upperBand > c.ref + c.limit / 10.0 || s.lowerBand < c.ref - c.limit / 10.0) s.fault = 2;
  s.runMin = kEmptyMin;
  s.runMax = kEmptyMax;
  // Noise of 1 % of the measurement gives a step of 5, held between 0.5 and outMoveLimit. A zero
  // measurement takes the limit and avoids the division.
  double step = s.filtMeas == 0.0 ? outMoveLimit : noise * 500.0 / s.filtMeas;
  if (step < 0.5)
    step = 0.5;
  else if (step > outMoveLimit)
    step = outMoveLimit;
  s.upStep = s.downStep = step;
  s.monitor = s.upStep;
  s.upLevel = s.heldOutput + s.upStep;
  s.downLevel = s.heldOutput - s.downStep;
  // The first push goes towards the reference, so that the measurement crosses it.
  if (c.ref > s.filtMeas) {
    s.state = 3;
    s.output = s.upLevel;
  } else {
    s.state = 4;
    s.output = s.downLevel;
  }
  s.stateTimer = 0.0;
  if (s.upLevel > 100.0) s.upLevel = 100.0;
  if (s.downLevel < 0.0) s.downLevel = 0.0;
}

// The closed-loop check with the proposed gains: two set-point steps of the test step B.
// Returns true when the PID law is to start from the held output in this pass.
bool checkPass(PidOptiState& s, const Call& c, double& reference) {
  const double b = c.dir < 0.0 ? -s.testStep : s.testStep;
  auto next = [&](std::uint32_t state) {
    s.state = state;
    s.stateTimer = 0.0;
  };
  // Repeated on every waiting pass, so what remains is the state just before the step.
  // recDownLevel and recUpLevel now hold the controller output before and after the step, no
  // longer relay levels.
  auto baseline = [&] {
    s.runMin = s.runMax = c.meas;
    s.recDownLevel = s.prevOut;
    s.measBeforeStep = s.filtMeas;
  };
  auto trackPeak = [&](double step) {
    reference = c.sp + step;
    if (c.dir < 0.0) {
      if (c.meas < s.runMin) s.runMin = c.meas;
    } else if (c.meas > s.runMax) {
      s.runMax = c.meas;
    }
    s.recUpLevel = s.prevOut;
  };
  switch (s.state) {
    // The output is held for a quarter period before the loop closes; returning true makes the
    // caller start the law from the held output.
    case 7:
      s.output = s.holdLevel;
      if (s.stateTimer >= 0.25 * s.avgPeriod) {
        s.monitor = s.shapeRatio;
        next(8);
        return true;
      }
      break;
    case 8:
    case 10:
    case 12:
      baseline();
      // 10 goes to 12 because 11 is the fault state.
      if (s.stateTimer >= c.respTime) next(s.state == 8 ? 9 : s.state == 10 ? 12 : 13);
      break;
    case 9:
      trackPeak(b);
      if (s.stateTimer > c.respTime) {
        if (s.filtMeas == s.measBeforeStep) {
          s.fault = 4;
          break;
        }
        // Steady output change per unit of measurement change. An equal value would divide by
        // zero, hence the fault above.
        const double r = std::fabs((s.recUpLevel - s.recDownLevel) / (s.filtMeas - s.measBeforeStep));
        double x = 1.0;
        s.monitor = 0.0;
        if (r > 0.0) {
          // Compares the relay gain with the steady one and yields a factor from 1 to 2: a ratio
          // of 1 gives 2, a ratio of 5.5 about 1.5, and 10 or more about 1.
          x = 4.444444 - 0.444444 * s.relayGain / r;
          s.monitor = x;
          x = x > 4.0 ? 2.0 : x < 0.0 ? 1.0 : 1.0 + x / 4.0;
        }
        const double factor = (0.0075 * c.fastSlow + 0.5) * x;
        // Both copies are scaled so that the reported integral gain stays the one in use.
        s.proposed[1] *= factor;
        s.active[1] *= factor;
        next(10);
      }
      break;
    case 13:
      trackPeak(2.0 * b);
      if (s.stateTimer >= c.respTime) {
        // The step is twice testStep. With testStep 0.5 the set-point moves by 1.0: a peak beyond
        // 1.5 is overshoot, one below 0.5 is sluggish.
        const double peak = c.dir < 0.0 ? c.ref - s.runMin : s.runMax - c.ref;
        if (peak > 3.0 * s.testStep) s.alarm |= kAlarmOvershoot;
        if (peak < s.testStep) s.alarm |= kAlarmSluggish;
        next(14);
      }
      break;
    case 14:
    case 15:
      // After two more waits the state reaches 16, where the timers stop and the loop runs on the
      // new gains until enable goes off or a fault occurs.
      if (s.stateTimer >= c.respTime) next(s.state + 1);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

void RunOptiPID(PidOptiState* const* handle, std::int32_t rateMode, std::uint32_t selected, std::uint32_t enable,
                std::int32_t form, std::int32_t procType, std::uint32_t resetEdge, std::int32_t threshMode, float p,
                float i, float sdr, float thresh, float pv, float sp, float track, float procMoveLimit,
                float outMoveLimit, float respTime, float fastSlow, float /*spareIn*/, float dt,
                std::int32_t checkCode, float droop, float droopMoveLimit, float droopRef, float restart,
                float /*subGate*/, float /*spare*/, std::int32_t movingLimitCheck, double* output, double* propP,
                double* propI, double* propSdr, std::int32_t* status, std::int32_t* alarm, std::int32_t* fault,
                double* reference, float* monitor) {
  PidOptiState& s = **handle;
  Call c{};
  c.rateMode = rateMode;
  c.selected = selected;
  c.form = form;
  c.threshMode = threshMode;
  c.droopType = procType == 2 || procType == 4;
  c.wired[0] = p;
  c.wired[1] = i;
  c.wired[2] = sdr;
  c.thresh = thresh;
  c.pv = pv;
  c.sp = sp;
  c.track = track;
  c.outMoveLimit = outMoveLimit;
  c.respTime = respTime;
  c.fastSlow = fastSlow;
  c.dt = dt;
  c.droop = droop;
  c.meas = c.droopType ? droop : pv;
  c.ref = c.droopType ? droopRef : sp;
  const double moveLimit = c.droopType ? droopMoveLimit : procMoveLimit;
  c.limit = std::fabs(moveLimit);
  c.dir = moveLimit < 0.0 ? -1.0 : 1.0;
  c.settle = procType == 1 || procType == 2 ? respTime / 10.0 : respTime / 2.0;

  double lawReset = 0.0;
  std::int32_t fromOutput = 0;
  double lawTrack = track;
  if (s.firstCallDone == 0) {
    // Replaces the whole state, so firstCallDone must be set after it.
    s = PidOptiState{};
    s.firstCallDone = 1;
    setGains(s.active, c.wired);
    s.prevMeas = s.filtMeas = c.meas;
    s.prevOut = s.filtOut = track;
    s.heldOutput = s.filtOut;
    clearExtremes(s);
    s.upperBand = c.ref + c.limit / 10.0;
    s.lowerBand = c.ref - c.limit / 10.0;
    s.windowStart = 41;
    s.halfCycle = 1;
    s.upTimedOut = s.downTimedOut = 1;
    s.measCoeff = 0.3;
    s.output = track;
    lawReset = 1.0;
  }
  *reference = sp;
  s.filtMeas += s.measCoeff * ((c.meas + s.prevMeas) / 2.0 - s.filtMeas);
  s.prevMeas = c.meas;
  s.passCounter += 1.0;
  const double period = dt * s.passCounter;
  s.passCounter = 0.0;
  s.output = 0.0;

  if (enable != 1) {
    // While idle the held output follows the slow average of the output, ready to become the
    // centre of the relay levels when enable rises.
    if (s.state == 1) {
      s.filtMeas = c.meas;
      s.heldOutput = s.filtOut;
      setGains(s.active, c.wired);
      if (resetEdge == 1) {
        s.prevOut = s.filtOut = track;
        fromOutput = 1;
      }
    } else {
      // Enable has just gone off, or this is the first idle pass: wired gains return, alarms and
      // fault clear, and the law starts from track.
      setGains(s.active, c.wired);
      s.alarm = 0;
      s.fault = 0;
      s.state = 1;
      s.filtMeas = c.meas;
      s.heldOutput = s.filtOut;
      restartTest(s);
      clearCycles(s);
      s.measBeforeStep = 0.0;
      s.avgPeriod = 0.0;
      s.shapeRatio = 0.0;
      s.prevOut = s.filtOut = track;
      fromOutput = 1;
    }
  } else {
    // State 1 marks the idle loop, so finding it here means that enable has just risen.
    if (s.state == 1) {
      s.state = 2;
      s.stateTimer = s.testTimer = 0.0;
    }
    if (restart == 1.0f) {
      s.state = 2;
      restartTest(s);
    }
    if (resetEdge == 1) {
      s.fault = 1;
      s.prevOut = s.filtOut = track;
    } else {
      switch (s.state) {
        case 0:
          if (s.testTimer > 40.0 * c.respTime) s.fault = 6;
          break;
        case 2:
          settlePass(s, c, outMoveLimit);
          break;
        case 3:
        case 4:
          relayPass(s, c, form);
          break;
        default:
          if (checkPass(s, c, *reference)) {
            fromOutput = 1;
            lawTrack = s.heldOutput;
          }
          break;
      }
    }
    // The range checks are skipped once a fault stands, which keeps the first code. If both limits
    // are broken in one pass, 7 replaces 5.
    if (s.fault == 0) {
      // The law compares pv + droop with the set-point, so for droop types pv itself is expected
      // near sp - droopRef.
      const double centre = c.droopType ? sp - droopRef : sp;
      const double pvLimit = std::fabs(static_cast<double>(procMoveLimit));
      if (pv < centre - pvLimit || pv > centre + pvLimit) s.fault = 5;
      const double droopLimit = std::fabs(static_cast<double>(droopMoveLimit));
      if (movingLimitCheck == 1 && (droop < droopRef - droopLimit || droop > droopRef + droopLimit)) s.fault = 7;
      if (s.state < 16) {
        s.stateTimer += period;
        s.testTimer += period;
      }
    }
    // The larger code wins, so a checkCode of 0 leaves an internal fault in place.
    if (checkCode > static_cast<std::int32_t>(s.fault)) s.fault = static_cast<std::uint32_t>(checkCode);
    if (s.fault != 0) {
      setGains(s.active, c.wired);
      *reference = sp;
      // Entered once per fault, so the law starts from the held output in one pass and runs on
      // from there. The fault stays until enable goes off.
      if (s.state != 11) {
        s.state = 11;
        fromOutput = 1;
        lawTrack = s.heldOutput;
      }
    }
  }

  // In these states the test drives the output itself and the law is not called, which is why each
  // way back to it passes a value to start from.
  const bool openLoop = s.state == 2 || s.state == 3 || s.state == 4 || s.state == 7;
  double y = s.output;
  if (!openLoop) {
    y = PID_2_OPTI(handle, form, rateMode, threshMode, selected, fromOutput, *reference, c.pv + c.droop, lawTrack,
                   s.active[0], s.active[1], s.active[2], c.thresh, period, lawReset);
  }
  s.output = y;
  // Moves 0.5 % of the way per pass, a time constant of about 200 passes, so heldOutput reflects a
  // long average, not the last value.
  s.filtOut += 0.005 * ((y + s.prevOut) / 2.0 - s.filtOut);
  s.prevOut = y;

  *output = y;
  *propP = s.proposed[0];
  *propI = s.proposed[1];
  *propSdr = s.proposed[2];
  std::int32_t shown = static_cast<std::int32_t>(s.state);
  // Once a half-cycle is recorded, states 3 and 4 are reported as 5 and 6; the internal state does
  // not change.
  if ((s.state == 3 || s.state == 4) && s.halfCycle > 1) shown += 2;
  *status = shown;
  *alarm = static_cast<std::int32_t>(s.alarm);
  *fault = static_cast<std::int32_t>(s.fault);
  *monitor = static_cast<float>(s.monitor);
}
