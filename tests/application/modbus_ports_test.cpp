// Modbus slave ports 1 and 2: whether each port is used, whether port 1 may write into the control,
// and whether its link alarm applies.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Rows fill this by position, so the field order is part of the table: all fields are bool, and a
// swapped pair would still compile.
struct Settings {
  bool c1, c2, link2, mod1Enb, remotePrev, s7, writeEnbl, linkErrPrev;
};
// Also positional. In the rows port1Used equals c1 && c2, selected equals mod1Enb || remotePrev,
// and port2Used equals c1 && link2.
struct Expected {
  bool port1Used, selected, useOrTrip, writes, alarmUsed, port2Used;
};

TEST(ModbusPorts, UseAndWritePermissionOfPortsOneAndTwo) {
  const struct {
    const char* what;
    Settings in;
    Expected out;
  } cases[] = {
      {"Modbus off: no port counts as used", {false, true, true, true, true, false, true, false},
       {false, true, false, false, true, false}},
      {"port 1 used, always selected, writes enabled", {true, true, false, true, false, false, true, false},
       {true, true, true, true, false, false}},
      {"a link error in the previous pass", {true, true, true, true, false, false, true, true},
       {true, true, true, false, true, true}},
      {"selected by the remote mode of the previous pass", {true, true, false, false, true, false, true, false},
       {true, true, true, true, false, false}},
      {"local mode and not always selected", {true, true, false, false, false, false, true, false},
       {true, false, false, false, true, false}},
      {"writes not enabled", {true, true, false, true, false, false, false, false},
       {true, true, true, false, true, false}},
      {"local trip station on an unused port", {false, false, false, false, false, true, true, false},
       {false, false, true, true, true, false}},
      {"port 2 needs Modbus on", {true, false, true, false, false, false, false, false},
       {false, false, false, false, true, true}},
  };
  for (const auto& c : cases) {
    // A new harness for each row keeps latched or delayed values of one case out of the next.
    AppHarness app;
    app.setBool("C_COMM.C1.IN", c.in.c1);
    app.setBool("C_COMM.C2.IN", c.in.c2);
    app.setBool("CNFG_COMMS.LINK2_USED.IN", c.in.link2);
    app.setBool("RMT_LOCAL.MOD1_ENB.IN", c.in.mod1Enb);
    app.setBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", c.in.remotePrev);
    app.setBool("S_PORT_1.S7.IN", c.in.s7);
    app.setBool("CNFG_COMMS.PORT1_WRT_ENBL.IN", c.in.writeEnbl);
    app.setBool("MOD.MOD1.LNK_ERR_1", c.in.linkErrPrev);
    // The link's error reaches the write permission through its delay, one pass later.
    runPasses(app, kR160, 1);
    // Written again because the first pass may have replaced it; the checked pass must start from
    // the row's remote mode.
    app.setBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", c.in.remotePrev);
    runPasses(app, kR160, 1);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app.getBool("MOD.PORT1_USED.B_NAME"), c.out.port1Used);
    EXPECT_EQ(app.getBool("MOD.NO_PORT1.NOT"), !c.out.port1Used);
    EXPECT_EQ(app.getBool("RMT_LOCAL.SEL_MOD1.B_SW"), c.out.selected);
    // The first row has selected on with the port unused, so this must be off there.
    EXPECT_EQ(app.getBool("RMT_LOCAL.MOD1_EN_USED.AND"), c.out.port1Used && c.out.selected);
    EXPECT_EQ(app.getBool("SIO1.LOCAL_TRIP.B_NAME"), c.in.s7);
    // Either a used and selected port or s7 alone turns this on: the trip station row has
    // port1Used and selected both false and still expects true.
    EXPECT_EQ(app.getBool("MOD.USE_MOD1_OR_TRIP.OR"), c.out.useOrTrip);
    // Needs useOrTrip, writeEnbl and no earlier link error; the link error row differs from the
    // row before it in linkErrPrev and loses its writes.
    EXPECT_EQ(app.getBool("MOD.PORT1_ENBL_WRT.AND"), c.out.writes);
    EXPECT_EQ(app.getBool("ALARMS.PORT1_NO_WRITE.NOT"), !c.out.writes);
    // Off only where the port is used and writes are accepted. The trip station row accepts writes
    // but expects true, since its port is unused.
    EXPECT_EQ(app.getBool("ALARMS.LINK1_ALM_USED.OR"), c.out.alarmUsed);
    EXPECT_EQ(app.getBool("MOD.PORT2_USED.B_NAME"), c.out.port2Used);
    EXPECT_EQ(app.getBool("MOD.NO_PORT2.NOT"), !c.out.port2Used);
  }
}

// With writes accepted and the port used, the latched "ALM_046 Mod Comm Link #1 Failed" alone makes
// the link alarm apply.
TEST(ModbusPorts, LatchedLinkOneAlarmMakesTheLinkAlarmApply) {
  AppHarness app;
  for (const char* flag : {"C_COMM.C1.IN", "C_COMM.C2.IN", "RMT_LOCAL.MOD1_ENB.IN", "CNFG_COMMS.PORT1_WRT_ENBL.IN"})
    app.setBool(flag, true);
  runPasses(app, kR160, 1);
  // Must be off beforehand, otherwise the loop below would run no pass and the final checks would
  // prove nothing about the alarm.
  ASSERT_FALSE(app.getBool("ALARMS.LINK1_ALM_USED.OR"));
  app.setBool("MOD_LNK_STAT.SIO_LNK1_ALM.B_NAME", true);
  // Stops at the first pass that shows the effect, with ten passes as the limit.
  for (int n = 0; n < 10 && !app.getBool("ALARMS.LINK1_ALM_USED.OR"); ++n) runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_46"));
  EXPECT_TRUE(app.getBool("ALARMS.LINK1_ALM_USED.OR"));
  EXPECT_TRUE(app.getBool("MOD.PORT1_ENBL_WRT.AND")) << "the alarm does not withdraw the writes";
}

}  // namespace
