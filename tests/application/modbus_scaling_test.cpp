// The blocks around the Modbus map: holding registers turned back into engineering units with the
// scale of each controller's input and the pulses that announce a changed scale, set points as
// hundredths of a percent of range, the link alarms of ports 2 and 3 and their summary, and the
// droop entered over Modbus or at the front panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct ModbusEntryScaling : ::testing::Test {
  AppHarness app;
  HeldValues held{app};  // values the pieces before the scaling would compute
};

// The entry in engineering units is the register's value over the scale of the controller's
// input; a zero scale saturates it with the register's sign.
TEST_F(ModbusEntryScaling, HoldingRegistersBackInEngineeringUnits) {
  const struct {
    const char* controller;
    const char* reg;
    const char* scale;
    const char* entry;
  } cases[] = {
      {"inlet", "MOD.MOD1.AW_V_6", "AI_MUX.INLET_PRES_MODX.A_NAME", "MOD_SCALE.INL_MOD1.DIVIDE"},
      {"exhaust", "MOD.MOD1.AW_V_7", "AI_MUX.EXHAUST_PRES_MODX.A_NAME", "MOD_SCALE.EXH_MOD1.DIVIDE"},
      {"extraction", "MOD.MOD1.AW_V_4", "AI_MUX.EXT_ADM_IN_MODX.A_NAME", "MOD_SCALE.EXT_MOD1.DIVIDE"},
      {"cascade on its own input", "MOD.MOD1.AW_V_2", "AI_MUX.CASC_IN_MODX.A_NAME", "MOD_SCALE.CASC_MOD1.DIVIDE"},
  };
  app.setInt("CNFG_CASC.CONFIG_I.IN_1", 1);
  app.setInt("CNFG_CASC.CONFIG_I.LIST_1", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controller);
    held.hold(c.scale, 10.0f);
    app.setReal(c.reg, 1234.0f);
    runPasses(app, kR160, 1);
    EXPECT_FLOAT_EQ(app.getReal(c.entry), 123.4f);
    held.hold(c.scale, 0.0f);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal(c.entry), 1e34f);
    app.setReal(c.reg, -1234.0f);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal(c.entry), -1e34f);
  }
}

// A changed scale: the entry follows at once; the change pulse lasts its 5 s, and the reset pulse
// is on for the first second and again for a second once the 2.5 s delay has run out.
TEST_F(ModbusEntryScaling, AChangedScaleAnnouncesItselfByPulses) {
  held.hold("AI_MUX.INLET_PRES_MODX.A_NAME", 10.0f);
  app.setReal("MOD.MOD1.AW_V_6", 1234.0f);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MOD_SCALE.INL_CHG_OS.ONE_SHOT")) << "a scale is a change at start-up";
  runPasses(app, kR160, 60);
  ASSERT_FALSE(app.getBool("MOD_SCALE.INL_CHG_OS.ONE_SHOT"));
  ASSERT_FALSE(app.getBool("MOD_SCALE.INL_RST_OR.OR"));

  held.hold("AI_MUX.INLET_PRES_MODX.A_NAME", 100.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("MOD_SCALE.INL_MOD1.DIVIDE"), 12.34f);
  EXPECT_TRUE(app.getBool("MOD_SCALE.INL_RST_OR.OR"));
  std::vector<int> reset, change;
  for (int n = 1; n <= 40; ++n) {
    if (app.getBool("MOD_SCALE.INL_RST_OR.OR")) reset.push_back(n);
    if (app.getBool("MOD_SCALE.INL_CHG_OS.ONE_SHOT")) change.push_back(n);
    runPasses(app, kR160, 1);
  }
  const int second = timerPasses(1.0f, 0.16f);
  const int changePulse = timerPasses(5.0f, 0.16f);
  ASSERT_EQ(static_cast<int>(change.size()), changePulse);
  EXPECT_EQ(change.back(), changePulse);
  ASSERT_EQ(static_cast<int>(reset.size()), 2 * second);
  EXPECT_EQ(reset[second - 1], second);
  // The delay is on from its 2.5 s after the change pulse rose, and the second pulse with it.
  EXPECT_EQ(reset[second], 1 + timerPasses(2.5f, 0.16f));
}

// The auxiliary controller's scale follows the input it is configured for; a choice outside the
// list keeps the last scale.
TEST_F(ModbusEntryScaling, AnUnknownInputChoiceKeepsTheAuxiliaryScale) {
  held.hold("AI_MUX.AUX_IN_MODX.A_NAME", 10.0f);
  held.hold("AI_MUX.KW_UNIT_LOAD_MODX.A_NAME", 0.1f);
  for (int choice : {1, 2, 5}) {
    app.setInt("CNFG_AUX.CONFIG_I.IN_1", choice);
    app.setInt("CNFG_AUX.CONFIG_I.LIST_1", choice);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal("MOD_SCALE.AUX_SCALE.A_NAME"), choice == 1 ? 10.0f : 0.1f) << choice;
  }
}

// Set points as hundredths of a percent of the input range: (value - offset) / (maximum - offset)
// x 10000; a zero half range saturates.
TEST_F(ModbusEntryScaling, SetPointInHundredthsOfAPercentOfRange) {
  held.hold("IFACE_OUT_INL.INL_SP.A_NAME", 150.0f);
  held.hold("INL_CTRL.MINSP_DIV2.DIVIDE", 0.0f);
  held.hold("INL_CTRL.INL_MAX.SUBTRACT", 150.0f);  // a range of 0 to 300
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("MOD_SCALE.INL_PRCT.MULTIPLY"), 5000.0f);
  // A range of -100 to 300 (half offset -50, half range 200): 250 / 400.
  held.hold("INL_CTRL.MINSP_DIV2.DIVIDE", -50.0f);
  held.hold("INL_CTRL.INL_MAX.SUBTRACT", 200.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("MOD_SCALE.INL_PRCT.MULTIPLY"), 6250.0f);
  held.hold("INL_CTRL.INL_MAX.SUBTRACT", 0.0f);
  runPasses(app, kR160, 1);
  EXPECT_GT(app.getReal("MOD_SCALE.INL_PRCT.MULTIPLY"), 1e30f);
}

// Each remote analog input's Modbus multiplier reaches the map's list in its own place: node 1's
// eight channels first, then node 2's.
TEST_F(ModbusEntryScaling, RemoteAnalogInputMultipliersInChannelOrder) {
  const float multipliers[] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f};
  std::vector<std::string> channels;
  for (int node = 1; node <= 2; ++node)
    for (int k = 1; k <= 8; ++k) channels.push_back("ZN" + std::to_string(node) + "_AIO.CNFG_AI_" + std::to_string(k));
  for (std::size_t k = 0; k < channels.size(); ++k)
    app.setInt(pinVariable(channels[k] + ".AI_MOD_X_C"), static_cast<std::int32_t>(k % 5) + 1);
  runPasses(app, kR160, 1);
  for (std::size_t k = 0; k < channels.size(); ++k)
    EXPECT_EQ(app.getReal("CLVN_OUTS.ZN_AI_MODMULT.LIST_" + std::to_string(k + 1)), multipliers[k % 5]) << channels[k];
}

// Port 3's link alarm is one pulse per failure, and re-arms after a pass of a sound link; all
// links failed is the pass in which the three alarms are on together.
TEST_F(ModbusEntryScaling, LinkAlarmPulsesAndTheAllLinksFailedSummary) {
  held.hold("MOD_LNK_STAT.SIO_LNK1_ALM.B_NAME", true);
  held.hold("MOD_LNK_STAT.LNK2_ALM.B_NAME", true);
  app.setBool("C_COMM.C1.IN", true);  // Modbus on, with port 3 in use
  app.setBool("CNFG_COMMS.LINK3_USED.IN", true);
  runPasses(app, kR160, 1);  // a sound link arms the latch
  app.setBool("MOD.MOD1.LNK_ERR_3", true);
  int alarms = 0, failed = 0;
  for (int n = 0; n < 375; ++n) {  // a minute
    runPasses(app, kR160, 1);
    alarms += app.getBool("MOD_LNK_STAT.LNK3_ALM.B_NAME") ? 1 : 0;
    failed += app.getBool("MOD_LNK_STAT.ALL_LNK_FAIL.B_NAME") ? 1 : 0;
    EXPECT_EQ(app.getBool("MODBUS1.LNK3_ALM.AND"), app.getBool("MOD_LNK_STAT.LNK3_ALM.B_NAME"));
  }
  EXPECT_EQ(alarms, 1);
  EXPECT_EQ(failed, 1);

  app.setBool("MOD.MOD1.LNK_ERR_3", false);
  runPasses(app, kR160, 1);
  app.setBool("MOD.MOD1.LNK_ERR_3", true);
  held.hold("MOD_LNK_STAT.LNK2_ALM.B_NAME", false);
  EXPECT_EQ(passesWith(app, kR160, 10, "MOD_LNK_STAT.LNK3_ALM.B_NAME"), 1) << "a second failure";
  app.setBool("MOD.MOD1.LNK_ERR_3", false);
  runPasses(app, kR160, 1);
  app.setBool("MOD.MOD1.LNK_ERR_3", true);
  EXPECT_EQ(passesWith(app, kR160, 10, "MOD_LNK_STAT.ALL_LNK_FAIL.B_NAME"), 0) << "port 2 sound";
}

// A commissioned generator set at rated 3600 with the entered droop of 5 %.
struct DroopEntry : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commissionUnit(app);
    setGeneratorSet(app, true);
    // A generator set has its generator and utility tie breaker contacts wired (both open here).
    contacts::setContact(app, 5, false);
    contacts::setContact(app, 6, false);
    app.setInt("CNFG_OPERATE.CONFIG_I.LIST_1", 2);
    // Until power-up has released the entered sources.
    for (int n = 0; n < 200 && !app.getBool("PWR_UP_MSG.DLY_EN_SRC.DELAY"); ++n) runPasses(app, kR160, 1);
    ASSERT_TRUE(app.getBool("PWR_UP_MSG.DLY_EN_SRC.DELAY"));
  }
};

// Holding register 5 carries the droop in hundredths of a percent.
TEST_F(DroopEntry, TheModbusDroopIsTheRegisterOverOneHundred) {
  app.setReal("MOD.MOD1.AW_V_5", 350.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("DROOP_CMD.DIV_DROOP1.DIVIDE"), 3.5f);
}

// The Modbus droop request gives one pulse per rise, and only on a generator set.
TEST_F(DroopEntry, TheModbusRequestPulsesOncePerRiseOnAGeneratorSet) {
  for (bool genSet : {true, false}) {
    SCOPED_TRACE(genSet ? "generator set" : "not a generator set");
    setGeneratorSet(app, genSet);
    app.setBool("DROOP_CMD.GOTO_M1.IN_2", true);
    EXPECT_EQ(passesWith(app, kR160, 10, "DROOP_CMD.M1_SH_ON.B_ACTION"), genSet ? 1 : 0);
    app.setBool("DROOP_CMD.GOTO_M1.IN_2", false);
    runPasses(app, kR160, 2);
  }
}

// A droop entered at the front panel selects the entry until the droop stands at the entered
// value; the droop then stays there.
TEST_F(DroopEntry, TheFrontPanelChoiceEndsAtTheEnteredValue) {
  ASSERT_TRUE(app.getBool("IFACE_IN_SPEED.GEN_SET.B_NAME"));
  ASSERT_FLOAT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 5.0f);
  app.setReal("DROOP_CMD.ENTR_DROOP_SP.TUNE", 4.5f);
  app.setBool("IFACE_IN_SPEED.DROOP_CMD_TUNE_OK.IN", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("DROOP_CMD.SEL_FR.LATCH_R"));
  int selected = 1;
  while (app.getBool("DROOP_CMD.SEL_FR.LATCH_R") && selected < 100) {
    runPasses(app, kR160, 1);
    ++selected;
  }
  EXPECT_FLOAT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 4.5f);
  EXPECT_FALSE(app.getBool("DROOP_CMD.SEL_FR.LATCH_R")) << "still chosen after " << selected << " passes";
  EXPECT_GT(selected, 10) << "the ramp takes 0.5 % at 0.2 %/s";
  runPasses(app, kR160, 10);
  EXPECT_FLOAT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 4.5f);
}

// Off a generator set the choice stands: the droop reaching the entered value does not end it,
// until the unit is a generator set again.
TEST_F(DroopEntry, OffAGeneratorSetTheFrontPanelChoiceStands) {
  app.setReal("DROOP_CMD.ENTR_DROOP_SP.TUNE", 4.5f);
  app.setBool("IFACE_IN_SPEED.DROOP_CMD_TUNE_OK.IN", true);
  runPasses(app, kR160, 2);  // past the accept pulse
  ASSERT_TRUE(app.getBool("DROOP_CMD.SEL_FR.LATCH_R"));
  setGeneratorSet(app, false);
  runPasses(app, kR160, 40);
  ASSERT_FALSE(app.getBool("IFACE_IN_SPEED.GEN_SET.B_NAME"));
  ASSERT_FLOAT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 4.5f);
  EXPECT_TRUE(app.getBool("DROOP_CMD.RST_FR.OR"));
  EXPECT_TRUE(app.getBool("DROOP_CMD.SEL_FR.LATCH_R"));
  setGeneratorSet(app, true);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("IFACE_IN_SPEED.GEN_SET.B_NAME"));
  EXPECT_FALSE(app.getBool("DROOP_CMD.SEL_FR.LATCH_R"));
}

}  // namespace
