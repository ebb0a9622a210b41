// Contact input 1, the emergency stop, on the emulated board: the contact through the driver and
// the 10 ms gather to the trip signal and shutdown 1, and its edges with their time stamps.
#include <array>
#include <cstdint>

#include "drivers/driverlink.h"
#include "tests/board/simulation_hold.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;


constexpr const char* kTrip = "SHUTDOWNS.SD_01.B_ALARM";

// The control's reset, given once the shutdown pulse that would cut it has ended.
void reset(BoardRig& rig) {
  while (rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) rig.passes10(1);
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  rig.passes10(150);  // through its 1 s pulse
  rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  rig.passes10(20);
}

// A fresh controller whose input 1 is open trips as soon as the 0.5 s power-up override ends, even
// though the input's function is "Not Used"; the trip clears only on a reset with the input closed.
TEST(EmergencyStop, AnOpenInputOneTripsWhenThePowerUpOverrideEndsAndClearsOnlyOnceClosed) {
  BoardRig rig;
  BoardRig::setContacts(0);
  const int held = pulsePasses(0.5f);
  ASSERT_EQ(held, 51);
  for (int pass = 1; pass <= held; ++pass) {
    rig.passes10(1);
    ASSERT_TRUE(rig.getBool("CNFG_BI.ESD_BI01.B_NAME")) << "pass " << pass;
    ASSERT_FALSE(rig.getBool(kTrip)) << "pass " << pass;
  }
  rig.passes10(1);
  EXPECT_TRUE(rig.getBool(kTrip));
  EXPECT_TRUE(rig.getBool("SHUTDOWNS.ANY.SEL_1"));
  EXPECT_EQ(rig.app().getText("CNFG_BI.BI01_FUN_STRG.I_TO_STR"), "Not Used");
  EXPECT_FALSE(rig.getBool("CNFG_BI.BI01_USED.LT"));

  reset(rig);
  EXPECT_TRUE(rig.getBool(kTrip)) << "a reset while the input is open";
  BoardRig::setContacts(BoardRig::kInput1);
  rig.passes10(2);
  EXPECT_FALSE(rig.getBool("CNFG_BI.ESD_BI01.B_NAME"));
  EXPECT_TRUE(rig.getBool(kTrip)) << "latched until a reset";
  reset(rig);
  EXPECT_FALSE(rig.getBool(kTrip));
}

// Which contact state trips: open, unless the input is inverted (an inversion asked for before
// start is taken in the power-up window) or the speed simulator runs, each of which makes a closed
// contact the trip.
TEST(EmergencyStop, InversionAndTheSpeedSimulatorMakeTheClosedContactTheTrip) {
  struct Case {
    const char* what;
    bool closed, inverted, simulator, trips;
  } cases[] = {
      {"closed", true, false, false, false},
      {"closed, inverted", true, true, false, true},
      {"open, inverted", false, true, false, false},
      {"open, simulator", false, false, true, false},
      {"closed, simulator", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRig rig;
    BoardRig::setContacts(c.closed ? BoardRig::kInput1 : 0);
    rig.setBool("CNFG_BI.BI01_INVRT.IN", c.inverted);
    holdSimulation(rig, c.simulator);
    rig.passes10(100);
    EXPECT_EQ(rig.getBool("CNFG_BI.INVERTED.LATCH"), c.inverted);
    EXPECT_EQ(rig.getBool("CNFG_BI.ESD_BI01.B_NAME"), c.trips);
    EXPECT_EQ(rig.getBool(kTrip), c.trips);
  }
}

// An inversion asked for once the power-up window has shut is shown at once but applied only when
// the window opens again (the I/O locked).
TEST(EmergencyStop, AnInversionOutsideTheConfigurationWindowWaitsForIt) {
  BoardRig rig;
  rig.setReal("VORNTARN_IO.PWRUP_OS.DLY_TIME", 1.0f);
  rig.passes(kR160, 10);
  ASSERT_FALSE(rig.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
  rig.setBool("CNFG_BI.BI01_INVRT.IN", true);
  rig.passes(kR160, 2);
  EXPECT_TRUE(rig.getBool("CNFG_BI.BI01_INVRT.B_NAME"));
  EXPECT_FALSE(rig.getBool("CNFG_BI.INVERTED.LATCH"));
  EXPECT_FALSE(rig.getBool("CNFG_BI.ESD_BI01.B_NAME")) << "the closed contact is still no trip";

  rig.setBool("_MASTER._SYS_INFO.C_PWD", true);  // the I/O locked: the window opens
  rig.passes(kR160, 3);
  EXPECT_TRUE(rig.getBool("CNFG_BI.INVERTED.LATCH"));
  EXPECT_TRUE(rig.getBool("CNFG_BI.ESD_BI01.B_NAME"));
}

// The function is taken in the configuration window only: "Emergency Stop" makes the input used;
// once the window has shut a new request waits and the function holds.
TEST(EmergencyStop, TheFunctionIsTakenOnlyInTheConfigurationWindow) {
  BoardRig rig;
  rig.setReal("VORNTARN_IO.PWRUP_OS.DLY_TIME", 1.0f);
  rig.passes(kR160, 1);
  rig.writeInt("CNFG_BI.BI01_FUNCT", 0);
  rig.passes(kR160, 4);
  EXPECT_EQ(rig.getInt("CNFG_BI.BI01_FUNCTION.SAMP_ITUNE"), 0);
  EXPECT_TRUE(rig.getBool("CNFG_BI.BI01_USED.LT"));
  EXPECT_EQ(rig.app().getText("CNFG_BI.BI01_FUN_STRG.I_TO_STR"), "Emergency Stop");

  rig.passes(kR160, 10);
  ASSERT_FALSE(rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  rig.writeInt("CNFG_BI.BI01_FUNCT", 1);
  rig.passes(kR160, 4);
  EXPECT_EQ(rig.getInt("CNFG_BI.BI_FUNCT.I_NAME"), 1);
  EXPECT_EQ(rig.getInt("CNFG_BI.BI01_FUNCTION.SAMP_ITUNE"), 0);
  EXPECT_EQ(rig.app().getText("CNFG_BI.BI01_FUN_STRG.I_TO_STR"), "Emergency Stop");
}

// The first falling edge is reported with the millisecond the driver saw it at, on the board's
// time of day; a second one 3 ms later is not, the first one's time stays.
TEST(EmergencyStop, TheFirstEdgeIsStampedToTheMillisecondAndALaterOneIsNotReported) {
  BoardRig rig;
  rig.passes10(100);
  ASSERT_FALSE(rig.getBool("CNFG_BI.BI_01_VORN.LO_TSEVENT"));
  // Opens 3 ms before the driver's next tick, closes 2 ms before it and opens again at it.
  constexpr std::uint32_t c = BoardRig::kInput1;
  BoardRig::setContactHistory({c, 0, c, c, 0});
  rig.tick();
  // The tick's stamps count from the driver's time base, at 5 ms a tick.
  const TimeValue base = TimeStampClockVorn;
  const std::uint32_t atTick = TimeStampMsCntrVorn;
  // The base is the board's time of day, taken at the last 160 ms release.
  const TimeValue tod = rig.app().getTime("VORNTARN_IO.RTC.TOD");
  EXPECT_GT(base.sec, 0u);
  EXPECT_LE(std::uint64_t{tod.sec} * 1000000u + tod.usec - (std::uint64_t{base.sec} * 1000000u + base.usec), 160'000u);
  BoardRig::setContacts(0);
  rig.passes10(1);
  ASSERT_TRUE(rig.getBool("CNFG_BI.BI_01_VORN.LO_TSEVENT"));
  const std::uint64_t expectedUs = std::uint64_t{base.sec} * 1000000u + base.usec + (atTick - 3u) * 1000u;
  const TimeValue first = rig.app().getTime("CNFG_BI.BI_01_VORN.LO_TIME");
  EXPECT_EQ(std::uint64_t{first.sec} * 1000000u + first.usec, expectedUs);

  rig.passes10(5);
  EXPECT_TRUE(rig.getBool("CNFG_BI.BI_01_VORN.LO_TSEVENT"));
  const TimeValue kept = rig.app().getTime("CNFG_BI.BI_01_VORN.LO_TIME");
  EXPECT_EQ(kept.sec, first.sec);
  EXPECT_EQ(kept.usec, first.usec);
}

}  // namespace
