// The optimiser of the self-optimising PID on processes with known gain, lag and dead time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/blocks/pidrecords.h"

namespace {

constexpr float kDt = 0.01f;
constexpr double kU0 = 50.0, kY0 = 50.0;

struct Process {
  double gain, lag, deadTime;
};

// The relay oscillation of a first-order process with dead time, exactly: up level u0 + du and
// down level u0 - dd, switching when the measurement crosses y0 + eps rising and y0 - eps falling.
struct Cycle {
  double period, relayGain;
};
Cycle exactCycle(const Process& p, double du, double dd, double eps) {
  const double decay = std::exp(-p.deadTime / p.lag);
  const double top = p.gain * du - (p.gain * du - eps) * decay;      // after the switch down
  const double bottom = -p.gain * dd + (p.gain * dd - eps) * decay;  // after the switch up
  const double fall = p.lag * std::log((top + p.gain * dd) / (p.gain * dd - eps));
  const double rise = p.lag * std::log((p.gain * du - bottom) / (p.gain * du - eps));
  return {2.0 * p.deadTime + fall + rise, (du + dd) / (top - bottom)};
}

struct Loop {
  OptiBlock pid{kDt};
  Fopdt plant;
  bool onDroop = false;  // the process is the droop, tuned around the droop reference
  explicit Loop(const Process& p, float respTime, bool droop = false)
      : plant(p.gain, p.lag, p.deadTime, kDt, kU0, kY0), onDroop(droop) {
    if (droop) {
      pid.v.procType = 2;
      pid.v.droopRef = static_cast<float>(kY0);
    }
    pid.v.setPoint = static_cast<float>(kY0);
    pid.v.processValue = static_cast<float>(kY0);
    pid.v.track = static_cast<float>(kU0);
    pid.v.propGain = 0.5f;
    pid.v.intGain = 0.2f;
    pid.v.derivRatio = 0.5f;
    pid.v.procMoveLimit = 20.0f;
    pid.v.droopMoveLimit = 20.0f;
    pid.v.outMoveLimit = 20.0f;
    pid.v.respTimeLimit = respTime;
    pid.out = static_cast<float>(kU0);
  }
  // A while idle first: an optimisation requested from the very first pass never starts.
  void start() {
    for (int k = 0; k < 100; ++k) pass();
    EXPECT_EQ(pid.status, 1);
  }
  // One pass: the block sees the measurement and its own output as the applied demand.
  void pass(double noise = 0.0) {
    const auto measured = static_cast<float>(plant.value() + noise);
    // On droop the error is SP - (PV + droop): a speed held at SP minus the reference leaves the
    // droop as the measurement.
    pid.v.processValue = onDroop ? 0.0f : measured;
    pid.v.droop = onDroop ? measured : 0.0f;
    pid.v.track = pid.out;
    plant.step(pid.step());
  }
  // Runs until the status is `status` or after `limit` passes; false when it was not reached.
  bool runUntil(std::int32_t status, int limit) {
    for (int k = 0; k < limit; ++k) {
      pass();
      if (pid.status == status) return true;
    }
    return false;
  }
};

TEST(AutoTuner, IdentifiesTheRelayOscillationAndProposesGainsThatHoldTheLoop) {
  struct Case {
    Process p;
    bool droop;
  } cases[] = {{{2.0, 4.0, 1.0}, false}, {{0.5, 10.0, 2.0}, false}, {{1.5, 2.0, 1.5}, false}, {{2.0, 4.0, 1.0}, true}};
  for (const auto& [p, droop] : cases) {
    SCOPED_TRACE(testing::Message() << "K " << p.gain << " T " << p.lag << " L " << p.deadTime << " droop " << droop);
    Loop loop(p, 20.0f, droop);
    loop.start();
    loop.pid.v.enable = 1;
    ASSERT_TRUE(loop.runUntil(7, 40000)) << "status " << loop.pid.status << " fault " << loop.pid.fault;

    // The truth: the exact oscillation of this process under the levels that produced each
    // recorded half-cycle's extremes. A record made on the switch down holds the peak that the
    // previous up level produced and the trough of its own down level; a record made on the
    // switch up, the other way round. The records alternate, the last one made on the switch
    // into the state the identification ended in.
    const PidOptiState& s = loop.pid.state;
    const double eps = kY0 - s.lowerBand;
    const bool endedUp = s.holdLevel == s.upLevel;
    const int last = static_cast<int>(s.halfCycle) - 2;
    double period = 0.0, gain = 0.0;
    for (int k = s.windowStart - 1; k < s.windowStart + 5; ++k) {
      const bool madeGoingUp = ((last - k) % 2 == 0) == endedUp;
      const double du = (madeGoingUp ? s.cycleUp[k] : s.cycleUp[k - 1]) - s.heldOutput;
      const double dd = s.heldOutput - (madeGoingUp ? s.cycleDown[k - 1] : s.cycleDown[k]);
      const Cycle c = exactCycle(p, du, dd, eps);
      period += c.period / 6.0;
      gain += (s.cycleUp[k] - s.cycleDown[k]) / ((du + dd) / c.relayGain) / 6.0;
    }
    EXPECT_NEAR(s.avgPeriod, period, 0.1 * period);
    EXPECT_NEAR(s.relayGain, gain, 0.1 * gain);
    EXPECT_GT(loop.pid.calcP, 0.0f);
    EXPECT_GT(loop.pid.calcI, 0.0f);
    EXPECT_EQ(loop.pid.calcSdr, 0.1459f);

    ASSERT_TRUE(loop.runUntil(16, 40000)) << "status " << loop.pid.status << " fault " << loop.pid.fault;
    EXPECT_EQ(loop.pid.fault, 0);

    // The proposed gains, adopted, hold the loop through a set-point step.
    const float p0 = loop.pid.calcP, i0 = loop.pid.calcI, d0 = loop.pid.calcSdr;
    loop.pid.v.enable = 0;
    loop.pass();
    loop.pid.v.propGain = p0;
    loop.pid.v.intGain = i0;
    loop.pid.v.derivRatio = d0;
    loop.pid.v.setPoint = static_cast<float>(kY0 + 5.0);
    double worst = 0.0;
    for (int k = 0; k < 30000; ++k) {
      loop.pass();
      if (k > 25000) worst = std::max(worst, std::fabs(loop.plant.value() - (kY0 + 5.0)));
    }
    EXPECT_LT(worst, 0.05) << "P " << p0 << " I " << i0;
  }
}

TEST(AutoTuner, FaultsOfATestThatCannotSucceed) {
  const Process process{2.0, 4.0, 1.0};
  {
    SCOPED_TRACE("a process that does not respond");
    Loop loop({0.0, 4.0, 1.0}, 5.0f);
    loop.start();
    loop.pid.v.enable = 1;
    ASSERT_TRUE(loop.runUntil(11, 40000)) << "status " << loop.pid.status;
    EXPECT_EQ(loop.pid.fault, 6);
    EXPECT_NEAR(loop.pid.state.testTimer, 40.0 * 5.0, 0.02);
  }
  {
    SCOPED_TRACE("enabled from the very first pass: no test, and the time limit still applies");
    Loop loop(process, 5.0f);
    loop.pid.v.enable = 1;
    loop.pass();
    EXPECT_EQ(loop.pid.status, 0);
    ASSERT_TRUE(loop.runUntil(11, 40000)) << "status " << loop.pid.status;
    EXPECT_EQ(loop.pid.fault, 6);
    EXPECT_NEAR(loop.pid.state.testTimer, 40.0 * 5.0, 0.02);
  }
  {
    SCOPED_TRACE("a measurement too noisy for the move limit");
    Loop loop(process, 20.0f);
    loop.start();
    loop.pid.v.enable = 1;
    for (int k = 0; k < 2000 && loop.pid.status != 11; ++k) loop.pass(k % 40 < 20 ? 2.5 : -2.5);
    EXPECT_EQ(loop.pid.fault, 2);
  }
  {
    SCOPED_TRACE("a test aborted by a reset, then dropped");
    Loop loop(process, 20.0f);
    loop.start();
    loop.pid.v.enable = 1;
    for (int k = 0; k < 40000 && loop.pid.status < 5; ++k) loop.pass();
    ASSERT_GE(loop.pid.status, 5) << "oscillating";
    loop.pid.v.restart = 1.0f;  // a restart request begins the test again, with no fault
    loop.pass();
    loop.pid.v.restart = 0.0f;
    EXPECT_EQ(loop.pid.status, 2);
    EXPECT_EQ(loop.pid.fault, 0);
    for (int k = 0; k < 40000 && loop.pid.status < 5; ++k) loop.pass();
    loop.pid.v.reset = 1;
    loop.pass();
    EXPECT_EQ(loop.pid.status, 11);
    EXPECT_EQ(loop.pid.fault, 1);
    // The loop is back on the wired gains from the held output, without a bump.
    EXPECT_NEAR(loop.pid.out, loop.pid.state.heldOutput, 1.0);
    loop.pid.v.reset = 0;
    loop.pid.v.enable = 0;
    loop.pass();
    EXPECT_EQ(loop.pid.status, 1);
    EXPECT_EQ(loop.pid.fault, 0);
    EXPECT_EQ(loop.pid.alarm, 0);
  }
}

// The same oscillation proposes gains by the control form: P, PI or PID, and a derivative ratio on
// the side of 1 that the wired one is on.
TEST(AutoTuner, ProposedGainsFollowTheControlForm) {
  struct Case {
    std::int32_t form;
    float wiredSdr;
    double pShare, iShare;  // of the PID form's
    float sdr;
  } cases[] = {
      {3, 0.5f, 1.0, 1.0, 0.1459f}, {3, 2.0f, 1.0, 1.0, 6.8531f},     {2, 0.5f, 0.3 / 0.35, 0.4 / 0.76, 0.01f},
      {2, 2.0f, 0.3 / 0.35, 0.4 / 0.76, 100.0f}, {1, 0.5f, 0.2 / 0.35, 0.0, 0.01f},
  };
  double pidP = 0.0, pidI = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " S_D_R " << c.wiredSdr);
    Loop loop({2.0, 4.0, 1.0}, 20.0f);
    loop.pid.v.derivRatio = c.wiredSdr;
    loop.start();
    loop.pid.v.form = c.form;  // the test runs open loop whatever the form
    loop.pid.v.enable = 1;
    ASSERT_TRUE(loop.runUntil(7, 40000)) << "status " << loop.pid.status << " fault " << loop.pid.fault;
    if (pidP == 0.0) {
      pidP = loop.pid.calcP;
      pidI = loop.pid.calcI;
    }
    EXPECT_NEAR(loop.pid.calcP, c.pShare * pidP, 1e-4 * pidP);
    EXPECT_NEAR(loop.pid.calcI, c.iShare * pidI, 1e-4 * pidI);
    EXPECT_EQ(loop.pid.calcSdr, c.sdr);
  }
}

// Alarms raised on the way, kept to the end of the test and cleared when the enable drops.
TEST(AutoTuner, AlarmsOfATestThatWentThroughWithReservations) {
  struct Case {
    const char* what;
    Process p;
    float outMoveLimit;
    std::int32_t bit;
  } cases[] = {
      {"an output level at its move limit", {0.05, 4.0, 1.0}, 0.6f, 8},
      {"an oscillation of fewer than 40 samples", {1.0, 0.05, 0.05}, 20.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop(c.p, 20.0f);
    loop.pid.v.outMoveLimit = c.outMoveLimit;
    loop.start();
    loop.pid.v.enable = 1;
    loop.runUntil(7, 20000);
    EXPECT_EQ(loop.pid.fault, 0);
    EXPECT_NE(loop.pid.alarm & c.bit, 0) << loop.pid.alarm;
    loop.pid.v.enable = 0;
    loop.pass();
    EXPECT_EQ(loop.pid.alarm, 0);
  }
}

}  // namespace
