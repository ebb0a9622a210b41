// Sheet CNTRL_STOP and the exits of the speed chart's step Z01: a controlled stop requested while
// the run is latched, the valve limiter closing and the trip that follows where it is configured.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/listtexts.h"
#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

std::string C(const std::string& blockField) { return "CNTRL_STOP." + blockField; }

// Minimum governor 2000 rpm, no idle: a manual start from standstill with the permissive closed,
// given from the service tool; the speed chart ramps the reference toward minimum governor. Off
// the ratio limiter, no steam map.
struct CntrlStopSheet : ::testing::Test {
  AppHarness app;
  std::uint32_t savedMaster = VmeMasterController;

  void SetUp() override { startUnit(0); }
  // The unit of turbine type `turbineType` (as the configuration has it from the power-up, where
  // the steam map's constants are taken) started as above.
  void startUnit(int turbineType) {
    VmeMasterController = 1;
    commissionUnit(app, 1);
    if (turbineType != 0) setTurbineType(app, turbineType);
    setMinGov(app, 2000.0f);
    app.setReal("IFACE_IN_SPEED.MIN_GOV.A_NAME", 2000.0f);
    enterSpeedEntry(app, 3, "MAX_GOV", 3600.0f);
    app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3600.0f);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
    enterSpeedEntry(app, 2, "OSPD_TRIP", 3960.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    app.setBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", true);
    setCommissionedSpeed(app, 0.0f);
    runPasses(app, kR10, 250);
    clearShutdowns(app);
    for (int n = 0; n < 50 && !app.getBool("SPDC.A00_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
    setContact(app, 9, true);
    ASSERT_TRUE(serviceStart(app));
    runPasses(app, kR80, 20);
  }
  void TearDown() override { VmeMasterController = savedMaster; }

  void pass80(int n) { runPasses(app, kR80, n); }
  // The stop's command from the start interface, as the service tool gives it.
  void command(bool on) {
    app.setBool("IFACE_IN_START.CNTRL_ST.IN", on);
    pass80(4);
  }
  int passesUntil(const std::string& name, int limit) {
    int n = 0;
    for (; !app.getBool(name) && n < limit; ++n) pass80(1);
    return n;
  }
};

TEST_F(CntrlStopSheet, TheCommandLatchesTheStopTheLimiterClosesAndTheTripFollows) {
  ASSERT_TRUE(app.getBool("SPDC.A07_STEP.SFC_STEP"));
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_13", true);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_13", true);
  app.setBool("CNFG_OPERATE.CSD_TRIP.B_NAME", true);
  command(true);
  EXPECT_TRUE(app.getBool(C("ENABLED.LATCH_R")));
  EXPECT_TRUE(app.getBool(C("NSD_ENABLED.AND")));
  EXPECT_TRUE(app.getBool(C("CSD_SEQ.AND")));
  ASSERT_LT(passesUntil("SPDC.Z01_STEP.SFC_STEP", 10), 10);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getText("MESSAGE_START.CNTRL_STOP.B_TO_STR"), "In Control");
  EXPECT_EQ(app.getText("CONT_MESS.CNTRL_MESS.B_TO_STR"), "Controlled Shutdown");
  command(false);  // the latch holds the stop

  // The reference comes down, the HP limiter closes, and with the trip option the unit trips with
  // "TRIP_009 Normal Shutdown Complete".
  ASSERT_LT(passesUntil(C("CLS_LMTR.AND"), 2000), 2000);
  ASSERT_LT(passesUntil(C("STP_CPLT.AND"), 2000), 2000);
  EXPECT_TRUE(app.getBool(C("HP_LP_LIM_CLSD.AND")));
  ASSERT_LT(passesUntil("SHUTDOWNS.ANY.SEL_9", 10), 10);
  EXPECT_STREQ(latchListDescriptor("SHUTDOWNS.ANY", 9), "SHUTDOWNS.ANY.SEL_9,TRIP_009 Normal Shutdown Complete,,500");
  EXPECT_LT(passesUntil("SPDC.Z00_STEP.SFC_STEP", 10), 10);
  pass80(2);
  EXPECT_FALSE(app.getBool(C("ENABLED.LATCH_R"))) << "the shutdown cancels the stop";
}

// Without the trip option the limiters-closed exit returns the chart to ready, and the latch drops
// at the latest 1 s after the limiters closed.
TEST_F(CntrlStopSheet, WithoutTheTripOptionTheStopEndsReady) {
  command(true);
  ASSERT_LT(passesUntil("SPDC.Z01_STEP.SFC_STEP", 10), 10);
  command(false);
  ASSERT_LT(passesUntil(C("Z_HPRPLIM.ZMINUS1_B"), 2000), 2000);
  EXPECT_FALSE(app.getBool(C("STP_CPLT.AND")));
  pass80(1);
  EXPECT_TRUE(app.getBool("SPDC.A00_STEP.SFC_STEP")) << "exit TRAN_2 in the next pass";
  EXPECT_LT(passesUntil(C("RST_LTCH.DELAY"), 30), 30);
  pass80(2);
  EXPECT_FALSE(app.getBool(C("ENABLED.LATCH_R")));
}

// Moving the reference cancels the stop; the chart leaves Z01 0.2 s later by exit TRAN_3.
TEST_F(CntrlStopSheet, ALowerCommandCancelsTheStop) {
  command(true);
  ASSERT_LT(passesUntil("SPDC.Z01_STEP.SFC_STEP", 10), 10);
  command(false);
  app.setBool("SPD_R_L.NONDI_LWR.IN_3", true);
  pass80(2);
  EXPECT_FALSE(app.getBool(C("ENABLED.LATCH_R")));
  app.setBool("SPD_R_L.NONDI_LWR.IN_3", false);
  EXPECT_LT(passesUntil("SPDC.Z01_STEP.TRAN_3", 10), 10);
  pass80(1);
  EXPECT_FALSE(app.getBool("SPDC.Z01_STEP.SFC_STEP"));
}

// On a steam map the stop needs the ratio limiter able to return to speed control: it goes ahead in
// the normal mode, where a transfer is inhibited as a rule once the limiter is off, and in an
// alternative mode it can leave, and is cancelled once it sits in one it cannot leave.
TEST_F(CntrlStopSheet, OnASteamMapAnAlternativeModeThatCannotBeLeftCancelsTheStop) {
  app.reset();
  startUnit(1);
  HeldValues limiter(app);  // the ratio limiter's mode and transfer inhibit
  limiter.hold("RATIO_LIM.RATIO_LIM2.MODE_XFER_INH", true);
  limiter.hold("RATIO_LIM.RATIO_LIM2.ALT_MODE_ACT", false);
  command(true);
  EXPECT_TRUE(app.getBool(C("ENABLED.LATCH_R"))) << "the normal mode";
  command(false);
  limiter.hold("RATIO_LIM.RATIO_LIM2.MODE_XFER_INH", false);
  limiter.hold("RATIO_LIM.RATIO_LIM2.ALT_MODE_ACT", true);
  pass80(2);
  EXPECT_TRUE(app.getBool(C("ENABLED.LATCH_R"))) << "an alternative mode with the way back open";
  limiter.hold("RATIO_LIM.RATIO_LIM2.MODE_XFER_INH", true);
  pass80(2);
  EXPECT_FALSE(app.getBool(C("ENABLED.LATCH_R"))) << "an alternative mode that cannot be left";
}

// Unused, the stop is never latched: the command pulses are not evaluated and the disable holds.
TEST_F(CntrlStopSheet, UnusedTheCommandDoesNothing) {
  app.setBool("IFACE_IN_START.USE_STOP_CMD.IN", false);
  runPasses(app, kR160, 1);
  command(true);
  EXPECT_TRUE(app.getBool(C("OR_DISABLE.OR")));
  EXPECT_FALSE(app.getBool(C("PLS_ON.B_ACTION")));
  EXPECT_FALSE(app.getBool(C("ENABLED.LATCH_R")));
  EXPECT_FALSE(app.getBool("SPDC.Z01_STEP.SFC_STEP"));
}

}  // namespace
