// Sheet BI_MUX: contacts routed to the functions their channels name, the named signals and used
// flags, the channels in use and the trip time stamps. The channels are driven through their
// sampled function and their input's level and edge times, the remote node's inputs through its
// published lists.
#include <gtest/gtest.h>

#include <string>

#include "data/varlookup.h"
#include "platform/timevalue.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct DiscreteInputs : ::testing::Test {
  AppHarness app;
  // No channel in use unless a test configures it.
  void SetUp() override {
    for (int n = 2; n <= 20; ++n) configure(n, 1, false);
  }

  // Channel n at function f, its contact in the given state.
  void configure(int n, int function, bool closed) {
    contacts::setFunction(app, n, function);
    contacts::setLevel(app, n, closed);
  }
  // Remote input k of node 4 at a function as its window would have sampled it, its node input in
  // the given state (the plain harness runs no hardware code: the level written stands).
  void remote(int k, int function, bool closed) {
    const std::string ub = instanceSheet("ZN4_BI.BI_" + std::to_string(k)) + ".";
    for (const char* var : {"FUNCT.IN", "BI_FUNCTION.TUNE", "BI_FUNCTION.SAMP_ITUNE", "FUNCT_INT.I_NAME"})
      app.setInt(ub + var, function);
    app.setBool("ZN4_BI.BIN_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ZN_BIN", closed);
  }
  // The 160 ms group takes the function numbers, then one 10 ms frame routes the contacts.
  void settle() {
    runPasses(app, kR160, 2);
    runPasses(app, kR10, 1);
  }
  bool casc() { return app.getBool("BI_MUX.CASC_ENBL_CONT.B_NAME"); }
  void requestInversion(int n, bool inverted) { app.setBool(contacts::channelVar(n, "INVRT.IN"), inverted); }
  // Channel n re-armed while its contact is healthy, then tripped (open, closed when inverted)
  // with the edges given reported in the frame that reads it tripped, as the driver reports them.
  void reArmAndTrip(int n, bool inverted, bool fallCaptured, bool riseCaptured) {
    const std::string hw = contacts::channel(n) + "_VORN.";
    app.setBool(hw + "LO_TSEVENT", false);
    app.setBool(hw + "HI_TSEVENT", false);
    contacts::setLevel(app, n, !inverted);
    settle();
    contacts::setLevel(app, n, inverted);
    app.setBool(hw + "LO_TSEVENT", fallCaptured);
    app.setBool(hw + "HI_TSEVENT", riseCaptured);
    settle();
  }
};

TEST(DiscreteInputTables, SelectorSizesAndSources) {
  const struct {
    const char* block;
    int outputs, sources;
  } cases[] = {{"BI_MUX.CONT_MUX", 110, 36}, {"BI_MUX.BI_FUNC_USED", 106, 20}, {"BI_MUX.BI_CHAN_USED", 20, 20}};
  for (const auto& c : cases) {
    const std::string b = c.block;
    EXPECT_TRUE(variableExists(b + ".OUT_" + std::to_string(c.outputs))) << b;
    EXPECT_FALSE(variableExists(b + ".OUT_" + std::to_string(c.outputs + 1))) << b;
    EXPECT_TRUE(variableExists(b + ".SEL_1")) << b;
    EXPECT_FALSE(variableExists(b + ".SEL_" + std::to_string(c.sources + 1))) << b;
  }
  // Trip slot tunables of each channel: external trips 2 .. 10 and 11 .. 15, slot k for trip k.
  AppHarness app;
  for (int n = 2; n <= 20; ++n) {
    const std::string trip = "BI_MUX.BI_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "_TRIP.";
    EXPECT_EQ(app.getInt(trip + "IN_33"), 2) << trip;
    EXPECT_EQ(app.getInt(trip + "IN_41"), 10) << trip;
    EXPECT_EQ(app.getInt(trip + "IN_89"), 11) << trip;
    EXPECT_EQ(app.getInt(trip + "IN_93"), 15) << trip;
  }
}

TEST_F(DiscreteInputs, ContactReachesItsFunctionInTheSameFrame) {
  configure(5, 20, false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(casc());
  EXPECT_TRUE(app.getBool("BI_MUX.CASC_ENBL_USED.B_NAME"));
  EXPECT_TRUE(app.getBool("BI_MUX.BI_05_USED.B_NAME"));
  EXPECT_FALSE(app.getBool("BI_MUX.BI_06_USED.B_NAME"));

  contacts::setLevel(app, 5, true);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(casc());
  EXPECT_TRUE(app.getBool("BI_MUX.CONT_MUX.OUT_20"));
}

// The last source that names a function gives its state: controller channels in order, then the
// remote node's inputs in list order.
TEST_F(DiscreteInputs, LaterSourceWins) {
  const struct {
    bool in5, in12, remote3, remote9;  // remote inputs 3 and 9 at function 20 when set
    bool expected;
  } cases[] = {
      {true, false, false, false, false},  // channel 12 after channel 5
      {false, true, false, false, true},
      {true, false, true, false, true},    // remote input 3, closed, after both channels
  };
  configure(5, 20, false);
  configure(12, 20, false);
  for (const auto& c : cases) {
    contacts::setLevel(app, 5, c.in5);
    contacts::setLevel(app, 12, c.in12);
    remote(3, c.remote3 ? 20 : 0, true);
    settle();
    EXPECT_EQ(casc(), c.expected) << c.in5 << c.in12 << c.remote3;
  }
  // Among remote inputs the higher list number wins.
  remote(3, 20, true);
  remote(9, 20, false);
  settle();
  EXPECT_FALSE(casc());
  // A channel's flag counts only for the controller's own channels.
  remote(9, 33, false);
  configure(5, 1, false);
  configure(12, 1, false);
  settle();
  EXPECT_FALSE(app.getBool("BI_MUX.EXT_TRIP_2.B_NAME"));
  EXPECT_FALSE(app.getBool("BI_MUX.EXT_TRIP_2_USED.B_NAME"));
}

// A function no contact names reads its idle value; a number outside the list routes nowhere; 107
// to 110 route but set no used flag.
TEST_F(DiscreteInputs, UnselectedFunctionsAndNumbersOutsideTheList) {
  settle();
  EXPECT_TRUE(app.getBool("BI_MUX.START_PERM_CONT.B_NAME"));
  EXPECT_TRUE(app.getBool("BI_MUX.EXT_TRIP_2.B_NAME"));
  EXPECT_TRUE(app.getBool("BI_MUX.EXT_TRIP_15.B_NAME"));
  EXPECT_FALSE(app.getBool("BI_MUX.RESET_CONT.B_NAME"));
  app.setBool("BI_MUX.CONT_MUX.DFLT_33", false);
  runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool("BI_MUX.EXT_TRIP_2.B_NAME"));

  // Numbers a channel's tunable cannot give, standing as the window left them.
  holdConfigWindow(app, false);
  for (int function : {0, -3, 111}) {
    configure(4, function, true);
    settle();
    for (int f = 2; f <= 106; ++f) EXPECT_FALSE(app.getBool("BI_MUX.BI_FUNC_USED.OUT_" + std::to_string(f))) << function;
    for (int f = 1; f <= 110; ++f) {
      if (f == 9 || (f >= 33 && f <= 41) || (f >= 89 && f <= 93)) continue;
      EXPECT_FALSE(app.getBool("BI_MUX.CONT_MUX.OUT_" + std::to_string(f))) << function << " " << f;
    }
  }
  configure(4, 108, true);
  settle();
  EXPECT_TRUE(app.getBool("BI_MUX.CONT_MUX.OUT_108"));
  EXPECT_FALSE(app.getBool("BI_MUX.BI_FUNC_USED.OUT_106"));

  // The reduced overspeed test contact, taken by the 160 ms group.
  configure(4, 106, true);
  settle();
  EXPECT_TRUE(app.getBool("BI_MUX.REDUC_OSPD.B_NAME"));
  EXPECT_TRUE(app.getBool("BI_MUX.REDUC_OSPD_USED.B_NAME"));
}

// A channel's used flag goes to the output its selector names; a later channel on that output
// overwrites it.
TEST_F(DiscreteInputs, ChannelUsedFlagsFollowTheirSelectors) {
  configure(3, 2, false);
  configure(5, 1, false);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("BI_MUX.BI_03_USED.B_NAME"));
  app.setInt("BI_MUX.BI_CHAN_USED.SEL_3", 5);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("BI_MUX.BI_03_USED.B_NAME"));
  EXPECT_FALSE(app.getBool("BI_MUX.BI_05_USED.B_NAME"));
  app.setInt("CNFG_BI.BI_FUNCT.IN", 0);  // input 1 as the emergency stop
  sampleConfiguration(app);
  EXPECT_TRUE(app.getBool("BI_MUX.BI_01_USED.B_NAME"));
}

// Input 7 as external trip 3: its trip stamp is the falling edge's time, the rising edge's when
// the input is inverted, and the time of day while the power-up pulse lasts and 0.1 s after it,
// when its trip slot points nowhere, or when the edge in force was not captured. The input trips
// (opens, closes when inverted) with its edges reported in the frame that reads it so.
TEST_F(DiscreteInputs, TripStampOfAnExternalTripInput) {
  const TimeValue fall{1000, 250000}, rise{2000, 7000}, now{5000, 123000};
  app.setTime("CNFG_BI.BI_07_VORN.LO_TIME", fall);
  app.setTime("CNFG_BI.BI_07_VORN.HI_TIME", rise);
  app.setBool("CNFG_BI.BI_07_VORN.LO_TSEVENT", true);
  app.setBool("CNFG_BI.BI_07_VORN.HI_TSEVENT", true);
  app.setTime("VORNTARN_IO.RTC.TOD", now);
  configure(7, 34, false);
  auto stamp = [&] { return app.getTime("BI_MUX.BI_TRIP_TS03.T_SW").sec; };

  runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT"));
  int afterPulse = 0;
  for (int n = 0; n < 1000 && app.getBool("BI_MUX.PWR_UP_TS.DELAY"); ++n) {
    EXPECT_EQ(stamp(), now.sec);
    if (!app.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT")) ++afterPulse;
    runPasses(app, kR10, 1);
  }
  EXPECT_EQ(afterPulse, timerPasses(0.1f, 0.01f));
  EXPECT_EQ(stamp(), fall.sec);
  EXPECT_EQ(app.getTime("BI_MUX.BI_TRIP_TS03.T_SW").usec, fall.usec);

  // The falling edge stays captured throughout; the rising one as each case says.
  const struct {
    bool inverted;
    int slot;
    bool riseCaptured;
    std::uint32_t expected;
  } cases[] = {{true, 3, true, rise.sec}, {true, 3, false, now.sec}, {false, 3, false, fall.sec},
               {false, 0, true, now.sec}, {false, 17, true, now.sec}};
  for (const auto& c : cases) {
    requestInversion(7, c.inverted);
    sampleConfiguration(app);
    app.setInt("BI_MUX.BI_07_TRIP.IN_34", c.slot);
    reArmAndTrip(7, c.inverted, true, c.riseCaptured);
    EXPECT_EQ(stamp(), c.expected) << c.inverted << " " << c.slot << " " << c.riseCaptured;
  }
  // A later channel on the same trip gives the time.
  app.setInt("BI_MUX.BI_07_TRIP.IN_34", 3);
  app.setTime("CNFG_BI.BI_09_VORN.LO_TIME", TimeValue{3000, 0});
  app.setBool("CNFG_BI.BI_09_VORN.LO_TSEVENT", true);
  configure(9, 34, false);
  settle();
  EXPECT_EQ(stamp(), 3000u);
}

// An inversion requested in service shows at once but changes which edge means the trip only when
// the configuration window opens; cancelling it in service keeps the latched edge likewise.
TEST_F(DiscreteInputs, TripEdgeFollowsTheInversionInForce) {
  const TimeValue fall{1000, 0}, rise{2000, 0};
  app.setTime("CNFG_BI.BI_07_VORN.LO_TIME", fall);
  app.setTime("CNFG_BI.BI_07_VORN.HI_TIME", rise);
  app.setBool("CNFG_BI.BI_07_VORN.LO_TSEVENT", true);
  app.setBool("CNFG_BI.BI_07_VORN.HI_TSEVENT", true);
  configure(7, 34, false);
  runPasses(app, kR10, 1);
  for (int n = 0; n < 1000 && app.getBool("BI_MUX.PWR_UP_TS.DELAY"); ++n) runPasses(app, kR10, 1);
  holdConfigWindow(app, false);
  auto stamp = [&] { return app.getTime("BI_MUX.BI_TRIP_TS03.T_SW").sec; };
  ASSERT_EQ(stamp(), fall.sec);

  const struct {
    bool request, window;
    std::uint32_t expected;
  } steps[] = {{true, false, fall.sec}, {true, true, rise.sec}, {false, false, rise.sec}, {false, true, fall.sec}};
  for (const auto& s : steps) {
    requestInversion(7, s.request);
    if (s.window) sampleConfiguration(app);
    settle();
    EXPECT_EQ(app.getBool(pinVariable("CNFG_BI.BI_07.SIG_INVERTED")), s.request);
    reArmAndTrip(7, app.getBool(contacts::channelVar(7, "INVERTED.LATCH")), true, true);
    EXPECT_EQ(stamp(), s.expected) << s.request << " " << s.window;
  }
}

}  // namespace
