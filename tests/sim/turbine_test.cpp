// The turbine plant: the rotor answers the HP valve's steam and the breaker's load, the
// trip-and-throttle valve ahead of the HP valve follows its current and gates the steam, and the
// probe model carries its speed.
#include <gtest/gtest.h>

#include "image/boardsim.h"
#include "image/fpga.h"
#include "sim/turbine/turbine.h"

namespace {

struct Plant : ::testing::Test {
  void SetUp() override { vx::board::reset(); }
  void TearDown() override { vx::fpga::setWriteObserver(nullptr); }
  // The HP actuator (low range) driving `ma`.
  static void driveHp(double ma) {
    QMIO_fpgaWrUint16(0x8080F040u, 0x8001);
    QMIO_fpgaWrUint16(0x8080F1D0u, static_cast<std::uint16_t>(ma * 517.86));
  }
  // The trip-and-throttle valve's demand on analog output 1.
  static void driveTtv(double ma) {
    QMIO_fpgaWrUint16(0x8080F040u, 0x8001);
    QMIO_fpgaWrUint16(0x8080F170u, static_cast<std::uint16_t>(ma * 568.89));
  }
  // What analog input 2 reads: the converter's signed count.
  static double ttvPositionMa() {
    return static_cast<std::int16_t>(vx::fpga::peek(0x8080F104u)) * 0.000416127 + 12.495655;
  }
  static void run(sim::Turbine& t, double seconds) {
    for (int n = 0; n < static_cast<int>(seconds / 0.005 + 0.5); ++n) t.step(0.005);
  }
};

TEST_F(Plant, SteamAcceleratesTheRotorUntilWindageBalancesIt) {
  sim::Turbine t;
  driveHp(4.0);
  run(t, 5.0);
  EXPECT_EQ(t.speedRpm(), 0.0) << "a closed valve admits no steam";
  driveHp(4.0 + 16.0 * 0.2);  // 20 % steam: windage balances it at rated speed
  run(t, 600.0);
  EXPECT_NEAR(t.hpValve(), 0.2, 1e-3);
  EXPECT_NEAR(t.speedRpm(), 3600.0, 40.0);
}

TEST_F(Plant, ClosingTheBreakerOnALoadSlowsTheRotor) {
  sim::Turbine t;
  t.setSpeedRpm(3600.0);
  driveHp(4.0 + 16.0 * 0.2);
  run(t, 1.0);
  const double before = t.speedRpm();
  t.setLoad(0.5);
  run(t, 1.0);
  EXPECT_NEAR(t.speedRpm(), before, 1.0) << "an open breaker carries no load";
  t.setBreaker(true);
  run(t, 1.0);
  // 2 H dw/dt = -0.5: about 5 % of rated speed per second.
  EXPECT_NEAR(before - t.speedRpm(), 0.05 * 3600.0, 20.0);
}

TEST_F(Plant, TheTripAndThrottleValveFollowsItsCurrentWithItsLagAndGatesTheSteam) {
  sim::TurbineConfig config;
  config.ttv = true;
  {
    sim::Turbine t(config);
    EXPECT_EQ(t.ttvValve(), 0.0);
    EXPECT_NEAR(ttvPositionMa(), 4.0, 0.001) << "shut from the start";
    driveHp(20.0);
    run(t, 5.0);
    EXPECT_EQ(t.speedRpm(), 0.0) << "a shut trip-and-throttle valve admits no steam, whatever the HP valve";
    driveTtv(20.0);
    run(t, config.ttvTauSeconds);
    EXPECT_NEAR(t.ttvValve(), 0.632, 0.002) << "one time constant";
  }
  // Settled at its demand, the valve reports its position; at rated speed, with the HP valve at the
  // windage's 20 %, the rotor slows by the steam it withholds: 0.2 (1 - opening) / 2H per unit a second.
  struct Case {
    double ma, opening, rpmPerSecond;
  } cases[] = {{20.0, 1.0, 0.0}, {12.0, 0.5, -36.0}, {4.0, 0.0, -72.0}, {2.0, 0.0, -72.0}, {22.0, 1.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ma);
    sim::Turbine t(config);
    driveHp(4.0 + 16.0 * 0.2);
    driveTtv(c.ma);
    run(t, 20.0 * config.ttvTauSeconds);
    EXPECT_NEAR(t.ttvValve(), c.opening, 1e-4);
    EXPECT_NEAR(ttvPositionMa(), 4.0 + 16.0 * c.opening, 0.002);
    t.setSpeedRpm(3600.0);
    run(t, 0.1);
    EXPECT_NEAR((t.speedRpm() - 3600.0) / 0.1, c.rpmPerSecond, 0.5);
  }
}

TEST_F(Plant, TheProbeWheelsTurnWithTheRotor) {
  sim::Turbine t;
  t.setSpeedRpm(1800.0);
  t.step(0.005);
  // About 30 rev/s x 60 teeth = 1800 Hz: 35,556 counts of 64 MHz per tooth, for the speed the
  // windage has left after the step.
  const double toothHz = t.speedRpm() / 60.0 * 60.0;
  EXPECT_NEAR(toothHz, 1800.0, 0.1);
  for (std::uint32_t block : {0x8080F300u, 0x8080F400u}) {
    std::uint32_t last = static_cast<std::uint32_t>(vx::fpga::peek(block + 0xFC)) << 16 | vx::fpga::peek(block + 0xFE);
    EXPECT_NEAR(last, 64e6 / toothHz, 1.0);
  }
}

}  // namespace
