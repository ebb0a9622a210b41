// The first closed loop: the application drives the HP actuator current, the simulated turbine's
// valve follows it and its rotor turns the speed probes that the speed controller reads. A start
// written by the service tool takes the unit from standstill through the start chart (no idle) to
// minimum governor, where the speed holds within the controller's deadband; a raise moves the
// turbine; a trip closes the valve and then shuts the driver down, and the turbine coasts down; an
// emergency stop held through a reset keeps the unit tripped.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "image/boardsim.h"
#include "tests/board/closed_loop.h"

namespace {

using namespace board;

constexpr float kDeadband = ClosedLoop::kDeadband;
constexpr float kEdge = 0.5f;  // a step of the probe's reading

struct ClosedLoopTest : ::testing::Test {
  ClosedLoop loop;

  float gap() { return loop.rig.getReal("MPU.TURB_SPD.A_NAME") - loop.rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); }

  // From standstill to start complete: the speed chart's steps in the order they were active.
  std::vector<std::string> startToMinimumGovernor() {
    std::vector<std::string> steps;
    EXPECT_TRUE(loop.ready());
    EXPECT_EQ(loop.rig.turbine()->speedRpm(), 0.0) << "standstill";
    loop.onPass = [&](const LoopSample&) {
      for (const char* step : {"A00_STEP", "A01_STEP", "A02_STEP", "A03_STEP", "A04_STEP", "A05_STEP", "A06_STEP",
                               "A07_STEP", "A08_STEP"})
        if (loop.speedStep(step) && (steps.empty() || steps.back() != step)) steps.push_back(step);
    };
    EXPECT_TRUE(loop.start());
    EXPECT_TRUE(loop.toMinimumGovernor(10000)) << "start complete within 100 s";
    loop.onPass = nullptr;
    return steps;
  }
};

TEST_F(ClosedLoopTest, AServiceStartTakesTheTurbineToMinimumGovernorWhereItHoldsAndARaiseMovesIt) {
  const std::vector<std::string> steps = startToMinimumGovernor();
  EXPECT_EQ(steps, (std::vector<std::string>{"A00_STEP", "A01_STEP", "A07_STEP", "A08_STEP"}))
      << "no idle: from below the restart level straight on to minimum governor";
  ASSERT_EQ(loop.rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), ClosedLoop::kMinGov);
  EXPECT_EQ(loop.rig.getReal("SPD_CTRL.SW_DB.A_SW"), kDeadband) << "the online deadband in force";
  EXPECT_TRUE(loop.rig.getBool("HP_DRIVER.S_LSS.SEL_1")) << "the speed controller holds the valve";

  // Settled within 5 s, then held for 20 s; the plant's own speed agrees with the probes'.
  EXPECT_TRUE(loop.passesUntil(500, [&] { return std::fabs(gap()) <= kDeadband; }));
  // The controller acts only once the speed has left the band, so the speed may stand at its
  // edge by a step of the probe's reading.
  for (int pass = 0; pass < 2000; ++pass) {
    loop.passes10(1);
    ASSERT_LE(std::fabs(gap()), kDeadband + kEdge) << "pass " << pass << " of the hold";
  }
  EXPECT_NEAR(loop.rig.turbine()->speedRpm(), loop.rig.getReal("MPU.TURB_SPD.A_NAME"), 2.0);
  const double heldValve = loop.rig.turbine()->hpValve();
  EXPECT_GT(heldValve, 0.05) << "steam against the windage";
  EXPECT_LT(heldValve, 0.5);

  // A raise of 10 s by the service tool: the reference climbs (5 rpm/s, 15 after 3 s) and the
  // turbine follows it up and settles at the new reference.
  const double before = loop.rig.turbine()->speedRpm();
  loop.raise(true);
  loop.passes10(1000);
  loop.raise(false);
  EXPECT_GT(loop.rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), ClosedLoop::kMinGov + 40.0f);
  EXPECT_GT(loop.rig.turbine()->speedRpm(), before + 40.0);
  EXPECT_TRUE(loop.passesUntil(2000, [&] { return std::fabs(gap()) <= kDeadband + kEdge; }));
  EXPECT_GT(loop.rig.turbine()->hpValve(), heldValve) << "more steam for the higher speed";
}

// The currents each 10 ms gather writes: the demand of the pass before it.
TEST_F(ClosedLoopTest, ATripClosesTheValveInItsPassThenShutsTheDriverDownAndTheTurbineCoasts) {
  startToMinimumGovernor();
  loop.passes10(500);
  ASSERT_FALSE(loop.rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_GT(BoardRig::actuatorMa(1), 4.5) << "the valve open";

  std::vector<double> gathered;
  afterGather10 = [&] { gathered.push_back(BoardRig::actuatorMa(1)); };
  loop.trip();
  int tripPass = -1, relayPass = -1;
  for (int pass = 0; pass < 200 && (tripPass < 0 || relayPass < 0 || pass < relayPass + 5); ++pass) {
    const std::size_t before = gathered.size();
    loop.passes10(1);
    ASSERT_EQ(gathered.size(), before + 1);
    if (tripPass < 0 && loop.rig.getBool("SHUTDOWNS.ANY_SD.B_NAME")) {
      tripPass = pass;
      EXPECT_EQ(loop.rig.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 0.0f) << "the HP demand in the pass of the trip";
      EXPECT_GT(gathered.back(), 4.5) << "the gather before it still drove the open valve";
    }
    if (relayPass < 0 && loop.rig.getBool("SHUTDOWNS.TRIP_RELAY.AND")) relayPass = pass;
    if (tripPass >= 0 && pass == tripPass + 1) {
      EXPECT_NEAR(gathered.back(), 4.0, 0.05) << "the 0 % current at the gather after the trip's pass";
    }
    if (relayPass >= 0 && pass >= relayPass + 2) {
      EXPECT_EQ(gathered.back(), 0.0) << "the driver shut down from the pass after the relay opened";
    }
  }
  afterGather10 = nullptr;
  ASSERT_GE(tripPass, 0);
  EXPECT_EQ(relayPass, tripPass) << "the trip relay opens in the pass of the trip";

  // The rotor coasts on its windage: slower every second, and well down after 20 s.
  double last = loop.rig.turbine()->speedRpm();
  for (int second = 0; second < 20; ++second) {
    loop.passes10(100);
    ASSERT_LT(loop.rig.turbine()->speedRpm(), last) << "second " << second;
    last = loop.rig.turbine()->speedRpm();
  }
  EXPECT_LT(last, 0.8 * ClosedLoop::kMinGov);
  EXPECT_LT(loop.rig.turbine()->hpValve(), 1e-6);
  EXPECT_EQ(BoardRig::actuatorMa(1), 0.0);
}

// The emergency stop held through a reset: a trip stays latched, so the trip relay never pulls in,
// the HP actuator gets no current and the CAN drivers stay shut down; once released, the next
// reset clears it. The stop may trip the unit itself, or be pressed while another trip holds it
// and that trip's cause is gone by the reset.
struct HeldStopCase {
  const char* name;
  bool duringAnotherTrip;
};

void PrintTo(const HeldStopCase& c, std::ostream* os) { *os << c.name; }

struct AnEmergencyStopHeldThroughAReset : ClosedLoopTest, ::testing::WithParamInterface<HeldStopCase> {};

TEST_P(AnEmergencyStopHeldThroughAReset, StaysTrippedUntilReleased) {
  const char *stopTrip = "SHUTDOWNS.SD_02.B_ALARM", *anyTrip = "SHUTDOWNS.ANY_SD.B_NAME",
             *relay = "VORNTARN_IO.RELAY_01.DISPLAY", *canShutdown = "CNFG_CAN1.ANY_SD.B_SW";
  ASSERT_TRUE(loop.ready());
  loop.passes10(300);
  ASSERT_FALSE(loop.rig.getBool(anyTrip));
  ASSERT_TRUE(loop.rig.getBool(relay)) << "the trip relay energised while healthy";

  if (GetParam().duringAnotherTrip) {
    loop.trip();
    loop.passes10(200);
    ASSERT_TRUE(loop.rig.getBool("SHUTDOWNS.SD_34.B_ALARM"));
  }
  vx::board::setEstop(true);
  loop.passes10(200);
  if (GetParam().duringAnotherTrip) {
    loop.rig.write("SHUTDOWNS.TUNABLE_TRIP.IN", false);
    loop.passes10(50);
  } else {
    ASSERT_TRUE(loop.rig.getBool(stopTrip));
  }
  ASSERT_TRUE(loop.rig.getBool(anyTrip));
  ASSERT_FALSE(loop.rig.getBool(relay));
  ASSERT_EQ(BoardRig::actuatorMa(1), 0.0);
  ASSERT_TRUE(loop.rig.getBool(canShutdown));

  ASSERT_TRUE(loop.passesUntil(500, [&] { return !loop.rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT"); }));
  loop.rig.write("RESET.DEBUG_RST.TRIGGER", true);
  int cleared = 0, relayUp = 0, driven = 0, canFree = 0;
  for (int pass = 0; pass < 300; ++pass) {
    if (pass == 150) loop.rig.write("RESET.DEBUG_RST.TRIGGER", false);
    loop.passes10(1);
    cleared += loop.rig.getBool(anyTrip) ? 0 : 1;
    relayUp += loop.rig.getBool(relay) ? 1 : 0;
    driven += BoardRig::actuatorMa(1) != 0.0 ? 1 : 0;
    canFree += loop.rig.getBool(canShutdown) ? 0 : 1;
  }
  EXPECT_EQ(cleared, 0) << "passes with no trip latched";
  EXPECT_EQ(relayUp, 0) << "passes with the trip relay energised";
  EXPECT_EQ(driven, 0) << "passes with HP actuator current";
  EXPECT_EQ(canFree, 0) << "passes with the CAN drivers released";
  EXPECT_TRUE(loop.rig.getBool(stopTrip)) << "the held stop's own trip";

  vx::board::setEstop(false);
  loop.passes10(2);
  EXPECT_TRUE(loop.rig.getBool(stopTrip)) << "latched until a reset";
  EXPECT_TRUE(loop.reset());
  EXPECT_FALSE(loop.rig.getBool(anyTrip));
  loop.passes10(20);
  EXPECT_TRUE(loop.rig.getBool(relay));
  EXPECT_FALSE(loop.rig.getBool(canShutdown));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, AnEmergencyStopHeldThroughAReset,
    ::testing::Values(HeldStopCase{"Alone", false}, HeldStopCase{"PressedDuringAnotherTrip", true}),
    [](const ::testing::TestParamInfo<HeldStopCase>& info) { return std::string(info.param.name); });

}  // namespace
