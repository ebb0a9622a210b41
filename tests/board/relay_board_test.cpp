// The relay outputs on the emulated board: a relay configured through the service tool energises
// from its function state, its contact is read back one frame after the register took the command
// and its state text follows; a slow or broken relay shows its readback fault; relay 1 is the trip
// relay.
#include <string>

#include "tests/application/speed_settings.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

struct RelayBoard : ::testing::Test {
  BoardRig rig;
  const std::string ub3 = appclock::instanceSheet("CNFG_BO.RELAY_03");

  // Relay 3 at function 33 ("Spare 33", the state set by hand), entered by the service tool in the
  // power-up window, the state off; no power-up trip, and speed settings and a start mode without
  // a configuration error, so that a reset clears every trip.
  void SetUp() override {
    appclock::setPowerUpTrip(rig.app(), false);
    commissionSpeeds(rig.app());
    setStartMode(rig.app(), 2);
    rig.writeInt("CNFG_BO.RELAY_03.FUNCT_C", 33);
    ASSERT_GE(rig.passesUntil(kR160, 20, [&] { return rig.getInt(ub3 + ".RLY_FUNCTION.SAMP_ITUNE") == 33; }), 0);
    rig.passes(kR160, 1);
  }
  void setState(bool on) { rig.setBool("BO_MUX.SEL_STATES.IN_33", on); }
  bool display() { return rig.getBool("VORNTARN_IO.RELAY_03.DISPLAY"); }
  bool readback() { return rig.getBool("VORNTARN_IO.RELAY_03.READBACK"); }
  bool fault() { return rig.getBool("VORNTARN_IO.RELAY_03.RDBK_FAULT"); }
  // The passes, out of `n`, that show the readback fault; the board's time runs with them.
  int faultPasses(int n) {
    int on = 0;
    for (int k = 0; k < n; ++k) {
      rig.passes10(1);
      on += fault() ? 1 : 0;
    }
    return on;
  }
};

TEST_F(RelayBoard, RelayThreeEnergisesReadsBackAndShowsItsState) {
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_03.FUNCT_STRNG_OUT").text, "Spare 33");
  setState(true);
  // The command in this pass, the register at the next frame's start, just after the readback.
  const bool seen[3][2] = {{true, false}, {true, false}, {true, true}};
  for (const auto& s : seen) {
    rig.passes10(1);
    EXPECT_EQ(display(), s[0]);
    EXPECT_EQ(readback(), s[1]);
    EXPECT_FALSE(fault());
  }
  rig.passes(kR160, 2);
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_03.STATUS_STRNG_OUT").text, " Energized ");
  setState(false);
  rig.passes(kR160, 2);
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_03.STATUS_STRNG_OUT").text, " De-energized ");
  EXPECT_FALSE(readback());
}

// A contact slower than a frame shows the fault for each pass it lags, on closing and opening;
// a broken coil shows it in every pass while the relay is energised.
TEST_F(RelayBoard, ReadbackFaultShowsEveryPassTheContactLags) {
  const struct {
    int ms, passes;
  } cases[] = {{0, 0}, {5, 0}, {15, 1}, {25, 2}};
  for (const auto& c : cases) {
    vx::board::setRelayContactDelay(2, c.ms * 1'000'000LL);
    for (bool on : {true, false}) {
      setState(on);
      EXPECT_EQ(faultPasses(8), c.passes)
          << c.ms << " ms, " << (on ? "closing" : "opening");
      EXPECT_EQ(readback(), on);
    }
  }
  vx::board::setRelayContactDelay(2, 0);
  setState(true);
  rig.passes10(4);
  vx::board::setRelayFault(2, false, true);
  rig.passes10(1);
  EXPECT_EQ(faultPasses(20), 20);
  EXPECT_TRUE(display());
  vx::board::setRelayFault(2, false, false);
}

// Relay 1 at its default function 2 is energised while no trip is present.
TEST_F(RelayBoard, RelayOneIsEnergisedWhileNoTripIsPresent) {
  EXPECT_EQ(rig.getInt("CNFG_BO.RLY_FUNCTION.SAMP_ITUNE"), 2);
  for (int n = 0; n < 50; ++n) {
    rig.passes10(1);
    EXPECT_EQ(rig.getBool("VORNTARN_IO.RELAY_01.DISPLAY"), rig.getBool("SHUTDOWNS.RELY_NOT.NOT")) << n;
  }
  appclock::clearShutdowns(rig.app());
  rig.passes10(2);
  ASSERT_TRUE(rig.getBool("SHUTDOWNS.RELY_NOT.NOT")) << "no trip; first out " << rig.getInt("SHUTDOWNS.ANY.FIRST_ALM");
  EXPECT_TRUE(rig.getBool("VORNTARN_IO.RELAY_01.DISPLAY"));
  EXPECT_TRUE(rig.getBool("VORNTARN_IO.RELAY_01.READBACK"));
  EXPECT_FALSE(rig.getBool("VORNTARN_IO.RELAY_01.RDBK_FAULT"));
}

}  // namespace
