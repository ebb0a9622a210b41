// The isolated PID loop driven as an operator drives it: the valve demand in automatic and with
// reverse action, the fault position after a process-value fault in automatic and its release,
// the set point's raise and lower from contacts and service commands, and the loop's settings.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kProcessValue = 22;  // the analog function of the isolated loop's process value
constexpr int kSetPointRaise = 60, kSetPointLower = 61;  // the contact functions
const std::string kDemand = "ISOL_CNTRL.PID_VP.RAMP";
const std::string kSetPoint = "ISOL_SP.PID_SP.RAMP";

// A configured loop on analog channel 1 (range 0 .. 100) reading `pv` %.
void configureLoop(AppHarness& app, float pv) {
  analogin::channelFunction(app, 1, kProcessValue);
  analogin::channelPercent(app, 1, pv);
  analogin::remoteValue(app, 1, kProcessValue, pv);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 5, true);  // manual allowed
  runPasses(app, kR160, 3);
}

TEST(IsolatedPidTables, LoopSettingsAsDelivered) {
  AppHarness app;
  const struct {
    const char* name;
    float value, lo, hi;
  } reals[] = {
      {"PID.PRC_MV_LMT", -2.0f, -100, 100}, {"PID.OUT_MV_LMT", 2.0f, 0, 100},
      {"PID.DRP_MV_LMT", 0.5f, 0, 100},     {"PID.RESP_TM_LMT", 5.0f, 0.005f, 100},
      {"PID.FAST_SLOW", 50.0f, 0, 100},     {"ENA_OPTI.D_TIME", 300.0f, 10, 600},
      {"MLT_LAG.IN_2", 1.0f, 0.01f, 2},     {"AUTO_DMD_EN_DELAY.NEG_DTIME", 0.5f, 0, 10},
  };
  const struct {
    const char* name;
    int value, lo, hi;
  } integers[] = {{"PID.P_PI_PID", 3, 1, 3}, {"PID.PROC_TYPE", 1, 1, 10}, {"PID.LSS_HSS", 0, 0, 2},
                  {"ENA_OPTI.ACT_Q", 8, 1, 8}};
  const DbugHdrEntry* sheet = sheetHeader("ISOL_CNTRL");
  ASSERT_NE(sheet, nullptr);
  std::map<std::string, const DbugVarEntry*> tunables;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (_dbug_var[r].kind != kKindPlain) tunables[_dbug_var[r].name] = &_dbug_var[r];
  EXPECT_EQ(tunables.size(), 13u);
  for (const auto& r : reals) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(tunables.count(r.name));
    ASSERT_EQ(tunables[r.name]->type, kTypeReal);
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_EQ(*range->value, r.value);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  for (const auto& i : integers) {
    SCOPED_TRACE(i.name);
    ASSERT_TRUE(tunables.count(i.name));
    const auto* range = static_cast<const IntTunableRange*>(tunables[i.name]->address);
    EXPECT_EQ(*range->value, i.value);
    EXPECT_EQ(range->minimum, i.lo);
    EXPECT_EQ(range->maximum, i.hi);
  }
  EXPECT_TRUE(tunables.count("PID.CLR_STATE"));
  EXPECT_TRUE(variableExists("ISOL_CNTRL.PID_VP.P_LIM_5"));
  EXPECT_FALSE(variableExists("ISOL_CNTRL.PID_VP.P_LIM_6"));
}

// In automatic the demand is the PID output, turned round for reverse action, and the PID is fed
// the demand in its own sense. The process value sits on the set point (100), so the PID output
// stands still and the groups' one-frame lags do not show.
TEST(IsolatedPid, AutomaticDemandFollowsThePidInItsSense) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reverse" : "direct");
    AppHarness app;
    setOption(app, "IFACE_IN_ISOL.CONFIG_B", 7, reverse);
    configureLoop(app, 100.0f);
    runPasses(app, kR80, 20);
    ASSERT_TRUE(app.getBool("ISOL_SP.AUTO_DMD_EN.NOT"));
    runPasses(app, kR80, 1);
    runPasses(app, kR20, 1);
    const float pid = app.getReal("ISOL_CNTRL.PID.PID_OPTI");
    const float demand = app.getReal(kDemand);
    EXPECT_EQ(app.getInt("ISOL_CNTRL.PID_VP.POS_SEL"), 3);
    EXPECT_FLOAT_EQ(demand, reverse ? 100.0f - pid : pid);
    EXPECT_FLOAT_EQ(app.getReal("ISOL_CNTRL.RMP_FBCK.A_SW"), reverse ? 100.0f - demand : demand);
    EXPECT_EQ(app.getReal("IFACE_OUT_ISOL.ISOL_VLV_DMD.A_NAME"), demand);
    EXPECT_EQ(app.getReal("IFACE_OUT_ISOL.PID_OUT.A_NAME"), pid);
  }
}

// A process-value fault in automatic latches the fault position (here the minimum demand, 0 %),
// reached at the valve rate of 1 %/s; an operator's raise releases the latch at once; a fault
// that arrives after more than 0.5 s in manual latches nothing.
TEST(IsolatedPid, AFaultInAutomaticRampsToTheFaultPositionUntilReleased) {
  AppHarness app;
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 2, false);  // the fault position is the minimum or maximum
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 7, true);   // reverse: the PID output at rest asks a high demand
  configureLoop(app, 100.0f);
  runPasses(app, kR80, 20);
  const float before = app.getReal(kDemand);
  ASSERT_GT(before, 20.0f);

  analogin::channelFault(app, 1, true);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool("ISOL_CNTRL.FLT_TO_MAN.LATCH"));
  EXPECT_EQ(app.getInt("ISOL_CNTRL.PID_VP.POS_SEL"), 2);
  const float start = app.getReal(kDemand);
  runPasses(app, kR20, 50);  // 1 s
  EXPECT_NEAR(app.getReal(kDemand), start - 1.0f, 0.021f) << "within one pass of 1 %/s";
  EXPECT_TRUE(app.getBool("ISOL_CNTRL.PID_VP.MOVING_DN"));

  serviceWrite(app, "IFACE_IN_ISOL", "RSE_LWR.IN_1");  // the operator's raise of the demand
  runPasses(app, kR160, 3);  // through the 160, 80 and 20 ms groups
  EXPECT_FALSE(app.getBool("ISOL_CNTRL.FLT_TO_MAN.LATCH"));
  EXPECT_EQ(app.getInt("ISOL_CNTRL.PID_VP.POS_SEL"), 5);
  EXPECT_TRUE(app.getBool("ISOL_CNTRL.PID_VP.MOVING_UP"));
  serviceWrite(app, "IFACE_IN_ISOL", "RSE_LWR.IN_1", false);

  analogin::channelFault(app, 1, false);
  runPasses(app, kR160, 10);  // in manual for well over 0.5 s
  ASSERT_FALSE(app.getBool("ISOL_SP.AUTO_DMD_EN.NOT"));
  const float held = app.getReal(kDemand);
  analogin::channelFault(app, 1, true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("ISOL_CNTRL.FLT_TO_MAN.LATCH"));
  EXPECT_EQ(app.getReal(kDemand), held);
}

// A raise contact closed for one 80 ms pass is ignored; held, it moves the set point at the slow
// rate (1/s) and after 5 s at the fast one (3/s), and stops when it opens. Raise and lower
// together go to the minimum.
TEST(IsolatedPid, SetPointRaiseAndLowerFromContactsAndCommands) {
  AppHarness app;
  configureLoop(app, 40.0f);
  serviceWrite(app, "IFACE_IN_ISOL", "RSE_LWR.IN_4");  // lower from the initial 100
  for (int n = 0; n < 10 && !app.getBool("ISOL_RSE_LWR.FORC_DW_OR.OR"); ++n) runPasses(app, kR80, 1);
  const float start = app.getReal(kSetPoint);
  runPasses(app, kR80, 25);  // 2 s
  EXPECT_NEAR(app.getReal(kSetPoint), start - 2.0f, 1e-3f);
  for (int n = 0; n < 200 && app.getReal(kSetPoint) > 80.0f; ++n) runPasses(app, kR80, 1);
  serviceWrite(app, "IFACE_IN_ISOL", "RSE_LWR.IN_4", false);
  contacts::setContact(app, kSetPointRaise, false);
  contacts::setContact(app, kSetPointLower, false);
  runPasses(app, kR160, 3);
  const float low = app.getReal(kSetPoint);
  ASSERT_LT(low, 81.0f);

  runPasses(app, kR80, 1);
  contacts::setContact(app, kSetPointRaise, true);
  runPasses(app, kR10, 8);  // one 80 ms pass
  contacts::setContact(app, kSetPointRaise, false);
  runPasses(app, kR80, 4);
  EXPECT_EQ(app.getReal(kSetPoint), low) << "a one-pass contact is ignored";

  contacts::setContact(app, kSetPointRaise, true);
  while (!app.getBool("ISOL_RSE_LWR.FORC_UP_OR.OR")) runPasses(app, kR80, 1);
  runPasses(app, kR80, 1);
  const float from = app.getReal(kSetPoint);
  runPasses(app, kR80, 50);  // 4 s
  EXPECT_NEAR(app.getReal(kSetPoint), from + 4.0f, 2e-3f);
  EXPECT_EQ(app.getReal("IFACE_IN_ISOL.PID_SPRT.A_SW"), 1.0f);
  // The pass in which the delay runs out already moves the set point at the fast rate.
  float before = app.getReal(kSetPoint);
  for (int n = 0; n < 40 && !app.getBool("ISOL_RSE_LWR.DLY_FSTSP.DELAY"); ++n) {
    before = app.getReal(kSetPoint);
    runPasses(app, kR80, 1);
  }
  ASSERT_TRUE(app.getBool("ISOL_RSE_LWR.DLY_FSTSP.DELAY"));
  EXPECT_EQ(app.getReal("IFACE_IN_ISOL.PID_SPRT.A_SW"), 3.0f);
  EXPECT_NEAR(app.getReal(kSetPoint) - before, 3.0f * 0.08f, 1e-3f);

  contacts::setContact(app, kSetPointLower, true);
  for (int n = 0; n < 10 && !app.getBool("ISOL_RSE_LWR.FORC_DW_OR.OR"); ++n) runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt("ISOL_SP.PID_SP.POS_SEL"), 3) << "lower wins";
  contacts::setContact(app, kSetPointLower, false);
  contacts::setContact(app, kSetPointRaise, false);
  runPasses(app, kR80, 4);
  EXPECT_FALSE(app.getBool("ISOL_RSE_LWR.FORC_UP_OR.OR"));
  EXPECT_FALSE(app.getBool("ISOL_RSE_LWR.FORC_DW_OR.OR"));
  const float stopped = app.getReal(kSetPoint);
  runPasses(app, kR80, 3);
  EXPECT_EQ(app.getReal(kSetPoint), stopped);
}

}  // namespace
