// The turbine plant: the rotor answers the HP valve's steam and the breaker's load, and the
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
  static void run(sim::Turbine& t, double seconds) {
    for (double s = 0; s < seconds; s += 0.005) t.step(0.005);
  }
};

TEST_F(Plant, SteamAcceleratesTheRotorUntilWindageBalancesIt) {
  sim::Turbine t;
  driveHp(4.0);
  run(t, 5.0);
  EXPECT_EQ(t.speedRpm(), 0.0) << "a closed valve admits no steam";
  driveHp(4.0 + 16.0 * 0.03);  // 3 % steam: windage balances it at rated speed
  run(t, 600.0);
  EXPECT_NEAR(t.hpValve(), 0.03, 1e-3);
  EXPECT_NEAR(t.speedRpm(), 3600.0, 40.0);
}

TEST_F(Plant, ClosingTheBreakerOnALoadSlowsTheRotor) {
  sim::Turbine t;
  t.setSpeedRpm(3600.0);
  driveHp(4.0 + 16.0 * 0.03);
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

TEST_F(Plant, TheProbeWheelsTurnWithTheRotor) {
  sim::Turbine t;
  t.setSpeedRpm(1800.0);
  t.step(0.005);
  // 30 rev/s x 60 teeth = 1800 Hz: 35,556 counts of 64 MHz per tooth.
  for (std::uint32_t block : {0x8080F300u, 0x8080F400u}) {
    std::uint32_t last = static_cast<std::uint32_t>(vx::fpga::peek(block + 0xFC)) << 16 | vx::fpga::peek(block + 0xFE);
    EXPECT_NEAR(last, 64e6 / 1800.0, 1.0);
  }
}

}  // namespace
