// Discrete inputs on the emulated board in virtual time, configured through the service tool: an
// inversion asked for in service shows at once and acts when the configuration window next opens,
// the contact reaches the channel's signal in the frame that reads it, and only an input given a
// time-stamped trip reports its edges, with the millisecond of the first one.
#include <cstdint>
#include <cstdio>
#include <string>

#include "drivers/driverlink.h"
#include "tests/board/simulation_hold.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;
using appclock::pinVariable;

std::string pin(int input, const char* name) {
  char full[48];
  std::snprintf(full, sizeof full, "CNFG_BI.BI_%02d.%s", input, name);
  return full;
}

struct DiscreteInputBoard : ::testing::Test {
  BoardRig rig;
  std::uint32_t inputs = BoardRig::kInput1;

  void contact(int input, bool closed) {
    const std::uint32_t bit = 1u << (input - 1);
    inputs = closed ? inputs | bit : inputs & ~bit;
    vx::board::setInputs(inputs);
  }
  bool signal(int input) { return rig.getBool(pinVariable(pin(input, "SIGNAL_OUT"))); }
  // The configuration window held open by the I/O lock, or let shut (2 s after the release); an
  // opened window runs on through its next sample pulse.
  void window(bool open) {
    rig.setBool("_MASTER._SYS_INFO.C_PWD", open);
    rig.passes(kR160, 1);
    ASSERT_GE(rig.passesUntil(kR160, 50, [&] { return rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME") == open; }), 0);
    if (open) {
      ASSERT_GE(rig.passesUntil(kR160, 3, [&] { return rig.getBool("CALMODE.CFG_SAMPL_OK.B_NAME"); }), 0);
    }
    rig.passes(kR160, 1);
  }
  void reset() {
    rig.write("RESET.DEBUG_RST.TRIGGER", true);
    rig.passes(kR80, 3);
    rig.write("RESET.DEBUG_RST.TRIGGER", false);
    rig.passes(kR160, 10);
  }
  double now() {
    const TimeValue t = rig.app().getTime("VORNTARN_IO.RTC.TOD");
    return t.sec + t.usec * 1e-6;
  }
};

TEST_F(DiscreteInputBoard, AnInversionAskedForInServiceShowsAtOnceAndActsWhenTheWindowOpens) {
  contact(5, true);
  window(false);
  rig.passes10(1);
  ASSERT_TRUE(signal(5));

  rig.write(pin(5, "INVRT_IN"), true);
  rig.passes(kR160, 1);
  EXPECT_TRUE(rig.svcFlag(pin(5, "SIG_INVERTED")));
  int inverted = 0;
  for (int n = 0; n < 50; ++n) {
    rig.passes10(1);
    inverted += signal(5) ? 0 : 1;
  }
  EXPECT_EQ(inverted, 0) << "outside the window the contact keeps its meaning";

  window(true);
  rig.passes(kR160, 1);  // the latch reaches the 10 ms group at the next frame boundary
  EXPECT_FALSE(signal(5)) << "closed now reads inactive";
  contact(5, false);
  rig.passes10(1);
  EXPECT_TRUE(signal(5)) << "in the frame that read the contact";

  window(false);
  rig.write(pin(5, "INVRT_IN"), false);
  rig.passes(kR160, 2);
  EXPECT_FALSE(rig.svcFlag(pin(5, "SIG_INVERTED")));
  EXPECT_TRUE(signal(5)) << "the inversion in force stays until the window opens";
}

// Input 7 at external trip 3 (function 34) reports its opening with the driver's stamp; at
// external alarm 1 (function 42) the same contact reports nothing. Until its function is set the
// input is re-armed every frame, so the closing before it is never reported.
TEST_F(DiscreteInputBoard, OnlyAnInputAtATimeStampedTripReportsItsEdges) {
  for (const auto& [function, reported] : {std::pair{34, true}, std::pair{42, false}}) {
    contact(7, true);
    rig.writeInt(pin(7, "FUNCT_C"), function);
    window(true);
    window(false);
    ASSERT_EQ(rig.getInt(pinVariable(pin(7, "FUNCT_INT_OUT"))), function);
    ASSERT_FALSE(rig.getBool("CNFG_BI.BI_07_VORN.LO_TSEVENT")) << function;

    contact(7, false);
    rig.passes10(1);
    EXPECT_EQ(rig.getBool("CNFG_BI.BI_07_VORN.LO_TSEVENT"), reported) << function;
    EXPECT_FALSE(rig.getBool("CNFG_BI.BI_07_VORN.HI_TSEVENT")) << function;
  }
}

// Input 7 set to external trip 3 (function 34) in the power-up window stamps its first falling
// edge to the millisecond the driver saw it and keeps it through a second edge 3 ms later. Trip
// slot 3 shows the present time of day during the power-up pulse and for 0.1 s after it, then the
// edge's time. The stamps count from the driver's time base, which this rig's clock never re-bases
// on the calendar clock.
TEST_F(DiscreteInputBoard, ATripInputStampsItsFirstFallingEdgeAndThePowerUpShowsThePresentTime) {
  const std::string slot = "BI_MUX.BI_TRIP_TS03.T_SW", lowTime = "CNFG_BI.BI_07_VORN.LO_TIME";
  auto same = [](const TimeValue& a, const TimeValue& b) { return a.sec == b.sec && a.usec == b.usec; };
  rig.setReal("SHUTDOWNS.PWR_UP_OVRD.DLY_TIME", 2.0f);  // stored: room to configure within the pulse
  contact(7, true);
  rig.writeInt(pin(7, "FUNCT_C"), 34);
  ASSERT_GE(rig.passesUntil(kR160, 3, [&] { return rig.getInt(pinVariable(pin(7, "FUNCT_INT_OUT"))) == 34; }), 0);
  rig.passes(kR160, 1);  // the function reaches the 10 ms group at the next frame boundary
  ASSERT_TRUE(rig.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT")) << "configured within the power-up pulse";
  ASSERT_FALSE(rig.getBool("CNFG_BI.BI_07_VORN.LO_TSEVENT"));

  // Opens 3 ms before the driver's next tick, closes 2 ms before it and opens again at it.
  constexpr std::uint32_t closed = BoardRig::kInput1 | 1u << 6, open = BoardRig::kInput1;
  BoardRig::setContactHistory({closed, open, closed, closed, open});
  rig.tick();
  const TimeValue base = TimeStampClockVorn;
  const std::uint32_t atTick = TimeStampMsCntrVorn;
  contact(7, false);
  rig.passes10(1);
  ASSERT_TRUE(rig.getBool("CNFG_BI.BI_07_VORN.LO_TSEVENT"));
  const std::uint64_t expectedUs = std::uint64_t{base.sec} * 1000000u + base.usec + (atTick - 3u) * 1000u;
  const TimeValue first = rig.app().getTime(lowTime);
  EXPECT_EQ(std::uint64_t{first.sec} * 1000000u + first.usec, expectedUs);

  ASSERT_FALSE(same(first, rig.app().getTime("VORNTARN_IO.RTC.TOD")));
  int after = 0;
  for (; rig.getBool("BI_MUX.PWR_UP_TS.DELAY"); rig.passes10(1)) {
    ASSERT_TRUE(same(rig.app().getTime(slot), rig.app().getTime("VORNTARN_IO.RTC.TOD"))) << after << " after the pulse";
    ASSERT_TRUE(same(rig.app().getTime(lowTime), first)) << "the second edge is not reported";
    if (!rig.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT")) ++after;
  }
  EXPECT_EQ(after, pulsePasses(0.1f));
  EXPECT_TRUE(same(rig.app().getTime(slot), first));
}

// A trip whose input captured no edge is logged at the time of day, never at an unset or older
// stamp: external trip 11 (function 89) is not time-stamped, external trip 3 (function 34) taken
// in a configuration window on an input already open has no edge to report, and neither has the
// stop input, closed since start, once an inversion taken in the window makes closed its trip.
TEST_F(DiscreteInputBoard, ATripWithoutACapturedEdgeIsLoggedAtTheTimeOfDay) {
  const struct {
    int input, function;  // function 0: input 1 inverted
    bool closedWhenTaken, closedAfter;
    const char *trip, *entry;
  } cases[] = {
      {7, 89, true, false, "SHUTDOWNS.SD_41.B_ALARM", "SHUTDOWNS.ANY.EV_TM_41"},
      {7, 34, false, false, "SHUTDOWNS.SD_16.B_ALARM", "SHUTDOWNS.ANY.EV_TM_16"},
      {1, 0, true, true, "SHUTDOWNS.SD_01.B_ALARM", "SHUTDOWNS.ANY.EV_TM_1"},
  };
  ASSERT_GE(rig.passesUntil(kR10, 5000, [&] { return !rig.getBool("BI_MUX.PWR_UP_TS.DELAY"); }), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trip);
    contact(c.input, c.closedWhenTaken);
    rig.passes10(1);
    ASSERT_FALSE(rig.getBool(c.trip));
    const double before = now();
    if (c.function == 0) {
      rig.write("CNFG_BI.BI01_INVRT.IN", true);
    } else {
      rig.writeInt(pin(c.input, "FUNCT_C"), c.function);
    }
    window(true);
    window(false);
    contact(c.input, c.closedAfter);
    ASSERT_GE(rig.passesUntil(kR10, 20, [&] { return rig.getBool(c.trip); }), 0);
    const TimeValue entry = rig.app().getTime(c.entry);
    const double logged = entry.sec + entry.usec * 1e-6;
    EXPECT_GE(logged, before);
    EXPECT_LE(logged, now());
  }
}

// A blip on a trip contact between two frames is never read as a trip, but its edge stays
// reported until the next reset: the trip the contact makes seconds later is logged at the time of
// day, not at the blip's. Input 7 at external trip 3 opens for 2 ms, input 8 inverted at external
// trip 4 closes for 2 ms, the stop input opens for 2 ms.
TEST_F(DiscreteInputBoard, ABlipOnATripContactLendsItsTimeToNoLaterTrip) {
  const struct {
    int input, function;  // function 0: the stop input
    bool inverted;
    const char *edge, *trip, *entry;
  } cases[] = {
      {7, 34, false, "CNFG_BI.BI_07_VORN.LO_TSEVENT", "SHUTDOWNS.SD_16.B_ALARM", "SHUTDOWNS.ANY.EV_TM_16"},
      {8, 35, true, "CNFG_BI.BI_08_VORN.HI_TSEVENT", "SHUTDOWNS.SD_17.B_ALARM", "SHUTDOWNS.ANY.EV_TM_17"},
      {1, 0, false, "CNFG_BI.BI_01_VORN.LO_TSEVENT", "SHUTDOWNS.SD_01.B_ALARM", "SHUTDOWNS.ANY.EV_TM_1"},
  };
  ASSERT_GE(rig.passesUntil(kR10, 5000, [&] { return !rig.getBool("BI_MUX.PWR_UP_TS.DELAY"); }), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trip);
    const bool healthy = !c.inverted;  // the contact's closed state while it does not trip
    contact(c.input, healthy);
    if (c.function != 0) {
      rig.writeInt(pin(c.input, "FUNCT_C"), c.function);
      rig.write(pin(c.input, "INVRT_IN"), c.inverted);
      window(true);
      window(false);
    }
    reset();
    ASSERT_FALSE(rig.getBool(c.edge));

    const std::uint32_t ok = inputs, blip = inputs ^ 1u << (c.input - 1);
    BoardRig::setContactHistory({ok, blip, blip, ok, ok});
    rig.tick();
    contact(c.input, healthy);
    rig.passes10(300);
    ASSERT_TRUE(rig.getBool(c.edge)) << "the blip is reported";
    ASSERT_FALSE(rig.getBool(c.trip)) << "but no trip";

    const double before = now();
    contact(c.input, !healthy);
    ASSERT_GE(rig.passesUntil(kR10, 20, [&] { return rig.getBool(c.trip); }), 0);
    const TimeValue entry = rig.app().getTime(c.entry);
    const double logged = entry.sec + entry.usec * 1e-6;
    EXPECT_GE(logged, before) << before - logged << " s before the opening";
    EXPECT_LE(logged, now());
    contact(c.input, healthy);
  }
}

// Two trip contacts open one frame apart, external trip 11 (input 8, logged at the time of day of
// the frame that reads it) first, then external trip 3 (input 7, logged at its edge's millisecond):
// the shutdown list shows them in the order they opened, whatever the frames' place in the clock's
// 160 ms cycle. The board writes a change into all of its millisecond snapshots at once, so only
// the order is asked for.
TEST_F(DiscreteInputBoard, AnEdgeStampAndATimeOfDayStampKeepTheOrderTheContactsOpenedIn) {
  auto logged = [&](const char* entry) {
    const svc::Value v = rig.read(entry);
    return v.word + v.second * 1e-6;
  };
  ASSERT_GE(rig.passesUntil(kR10, 5000, [&] { return !rig.getBool("BI_MUX.PWR_UP_TS.DELAY"); }), 0);
  rig.writeInt(pin(7, "FUNCT_C"), 34);
  rig.writeInt(pin(8, "FUNCT_C"), 89);
  for (int shift = 0; shift < 32; shift += 3) {
    SCOPED_TRACE(shift);
    contact(7, true);
    contact(8, true);
    if (shift == 0) {
      window(true);
      window(false);
    }
    reset();
    ASSERT_FALSE(rig.getBool("SHUTDOWNS.SD_16.B_ALARM"));
    ASSERT_FALSE(rig.getBool("SHUTDOWNS.SD_41.B_ALARM"));
    for (int k = 0; k < shift; ++k) rig.tick();
    contact(8, false);
    rig.passes10(1);
    rig.tick();
    contact(7, false);
    rig.passes10(3);
    ASSERT_TRUE(rig.getBool("SHUTDOWNS.SD_16.B_ALARM"));
    ASSERT_TRUE(rig.getBool("SHUTDOWNS.SD_41.B_ALARM"));
    ASSERT_TRUE(rig.getBool("CNFG_BI.BI_07_VORN.LO_TSEVENT")) << "input 7 is stamped by its edge";
    const double first = logged("SHUTDOWNS.ANY.EV_TM_41"), second = logged("SHUTDOWNS.ANY.EV_TM_16");
    EXPECT_LT(first, second) << "external trip 3 logged " << (second - first) * 1e3 << " ms after 11";
  }
}

}  // namespace

// Input 1 is the stop loop: open trips, whatever its function, unless the loop is inverted (taken
// in a configuration window) or the speed simulator runs on a bench without the loop.
TEST_F(DiscreteInputBoard, InputOneTripsWhenOpenUnlessInvertedOrSimulated) {
  window(false);
  EXPECT_EQ(rig.app().getText("CNFG_BI.BI01_FUN_STRG.I_TO_STR"), "Not Used");
  const struct {
    bool closed, inverted, simulated, trip;
  } cases[] = {
      {true, false, false, false}, {false, false, false, true}, {false, false, true, false},
      {true, false, true, true},   {true, true, false, true},   {false, true, false, false},
  };
  for (const auto& c : cases) {
    rig.write("CNFG_BI.BI01_INVRT.IN", c.inverted);
    window(true);
    window(false);
    holdSimulation(rig, c.simulated);
    contact(1, c.closed);
    rig.passes(kR160, 2);
    EXPECT_EQ(rig.getBool("CNFG_BI.ESD_BI01.B_NAME"), c.trip) << c.closed << c.inverted << c.simulated;
  }

  rig.writeInt("CNFG_BI.BI_FUNCT.IN", 0);
  window(true);
  window(false);
  EXPECT_EQ(rig.app().getText("CNFG_BI.BI01_FUN_STRG.I_TO_STR"), "Emergency Stop");
  EXPECT_TRUE(rig.getBool("CNFG_BI.BI01_USED.LT")) << "the stop input is in use";
}
