// The peer units' interface sheets without their link tasks (the registers set as the link would
// decode them), the Tovrex alarm list's entries and texts, and the interface blocks computed with
// the link pieces: the power-up message reset and the entered auxiliary set point's scaling.
#include <gtest/gtest.h>

#include <string>

#include "data/listtexts.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kList = "IFACE_TVRX.SUM_ALMS";

TEST(TovrexAlarmList, EntryTextsAndTheSpecialEntries) {
  const struct {
    int entry;
    const char* descriptor;
  } cases[] = {
      {1, "IFACE_TVRX.SUM_ALMS.SEL_1,07.06 Mains over frequency 1,,500"},
      {11, "IFACE_TVRX.SUM_ALMS.SEL_11,07.05 Mains Phase Rotation mismatch,,500"},
      {12, "IFACE_TVRX.SUM_ALMS.SEL_12,06.01 Generator over frequency 1,,500"},
      {27, "IFACE_TVRX.SUM_ALMS.SEL_27,06.34 Busbar phase rotation mismatch,,500"},
      {28, "IFACE_TVRX.SUM_ALMS.SEL_28,06.16 Generator unbalanced load 1,,500"},
      {43, "IFACE_TVRX.SUM_ALMS.SEL_43,06.28 Gen.Power Factor leading 2,,500"},
      {46, "IFACE_TVRX.SUM_ALMS,Reset command activated,,1"},
      {47, "IFACE_TVRX.SUM_ALMS,All events cleared,,1"},
  };
  for (const auto& c : cases) EXPECT_STREQ(latchListDescriptor(kList.c_str(), c.entry), c.descriptor) << c.entry;
}

// Each alarm word's flags, most significant bit first, reach their entries; bit 15 of a word is an
// alarm like the others (a register of 0x8000 and above decodes negative).
TEST(TovrexAlarmList, EachWordsBitsReachTheirEntries) {
  const struct {
    int reg;
    float value;  // as decoded: the signed register
    int entry;
  } cases[] = {
      {133, -32768.0f, 1}, {133, 64.0f, 10}, {133, 4.0f, 11},  {133, 32.0f, 0},
      {127, -32768.0f, 12}, {127, 1.0f, 27}, {129, -32768.0f, 28}, {129, 1.0f, 43},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.reg) + " " + std::to_string(c.value));
    AppHarness app;
    app.setReal("IFACE_TVRX.TCP_LINK.AR_V_1_" + std::to_string(c.reg), c.value);
    runPasses(app, kR160, 3);
    int latched = 0;
    for (int n = 1; n <= 45; ++n) {
      const bool on = app.getBool(kList + ".SEL_" + std::to_string(n));
      latched += on;
      if (n == c.entry) {
        EXPECT_TRUE(on);
      }
    }
    EXPECT_EQ(latched, c.entry == 0 ? 0 : 1);
  }
}

// The Tovrex's bias channel: 1 gives no bias, 2 and 3 the bias of register 69 or 70. A link fault
// keeps the bias until it has lasted its 5 s delay, then the bias is 0.
TEST(TovrexBias, TheChannelPicksARegisterUntilTheLinkFaultDelayEnds) {
  const struct {
    int channel;
    float bias;
  } cases[] = {{1, 0.0f}, {2, 0.25f}, {3, -0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    AppHarness app;
    app.setInt("IFACE_TVRX.SPDBIAS_CHAN.IN", c.channel);
    app.setReal("IFACE_TVRX.TCP_LINK.AR_V_1_69", 0.25f);
    app.setReal("IFACE_TVRX.TCP_LINK.AR_V_1_70", -0.5f);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getReal("IFACE_TVRX.SPEED_BIAS.A_NAME"), c.bias);
    app.setBool("IFACE_TVRX.TESTING.IN", true);
    app.setBool("IFACE_TVRX.TEST_FLT.NO", true);
    // The delay's timer starts counting in the pass after the one that raised the fault.
    runPasses(app, kR80, timerPasses(5.0f, 0.08f));
    EXPECT_TRUE(app.getBool("IFACE_TVRX.COMM_FLT.B_NAME"));
    EXPECT_FALSE(app.getBool("IFACE_TVRX.LNKFLT_DLY.DELAY"));
    EXPECT_EQ(app.getReal("IFACE_TVRX.SPEED_BIAS.A_NAME"), c.bias);
    runPasses(app, kR80, 1);
    EXPECT_TRUE(app.getBool("IFACE_TVRX.LNKFLT_DLY.DELAY"));
    EXPECT_EQ(app.getReal("IFACE_TVRX.SPEED_BIAS.A_NAME"), 0.0f);
  }
}

// The peer's unit id and address follow the configuration while the list is enabled, and keep the
// last values taken while it is not.
TEST(PeerAddress, FollowsTheConfigurationWhileEnabled) {
  AppHarness app;
  // An entry of the link's address list as a configuration window leaves it.
  const auto enter = [&](int k, std::int32_t value) {
    app.setInt("CNFG_COM_TVRX.CONFIG_I.IN_" + std::to_string(k), value);
    app.setInt("CNFG_COM_TVRX.CONFIG_I.LIST_" + std::to_string(k), value);
  };
  enter(2, 10);
  enter(1, 3);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("IFACE_TVRX.ADDR_IP.LIST_2"), 10);
  EXPECT_EQ(app.getInt("IFACE_TVRX.ADDR_IP.LIST_1"), 3);
  app.setBool("IFACE_TVRX.ADDR_IP.B_ENABLE", false);
  enter(2, 20);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("IFACE_TVRX.ADDR_IP.LIST_2"), 10);
  app.setBool("IFACE_TVRX.ADDR_IP.B_ENABLE", true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("IFACE_TVRX.ADDR_IP.LIST_2"), 20);
}

// The power-up message reset: 0 in the first 80 ms pass, 1 for 2 s (passes 2 to 26), then 0.
TEST(PowerUpMessage, TheResetPulseOfTheInterfaceSheets) {
  AppHarness app;
  std::string seen;
  for (int pass = 1; pass <= 30; ++pass) {
    runPasses(app, kR80, 1);
    const bool aux = app.getBool("IFACE_IN_AUX.MSG_PWR_UP_RST.B_NAME");
    EXPECT_EQ(app.getBool("IFACE_IN_EXH.MSG_PWR_UP_RST.B_NAME"), aux) << pass;
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.MSG_PWR_UP_RST.B_NAME"), aux) << pass;
    EXPECT_EQ(aux, pass >= 2 && pass <= 26) << pass;
  }
}

// Holding register 3 over the auxiliary scale; a scale of 0 gives +-1e34 by the dividend's sign.
TEST(AuxiliarySetPoint, TheEnteredValueOverItsScale) {
  const struct {
    float reg, scale, expected;
  } cases[] = {{50.0f, 2.0f, 25.0f}, {50.0f, 0.0f, 1e34f}, {0.0f, 0.0f, 1e34f}, {-3.0f, 0.0f, -1e34f}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues held(app);  // the scale as its input's multiplier would give it
    app.setReal("MOD.MOD1.AW_V_3", c.reg);
    held.hold("MOD_SCALE.AUX_SCALE.A_NAME", c.scale);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("IFACE_IN_AUX.MOD_AUX_ENTRD_SCALE.A_NAME"), c.expected) << c.reg << " / " << c.scale;
  }
}

// The load-control unit's state numbers as flags and texts; a number outside the table is "No LINK".
TEST(LoadControlUnit, StateNumbersGiveTheirFlagAndText) {
  const struct {
    float state;
    const char* text;
  } cases[] = {{4.0f, "Base Load Control"}, {11.0f, "Process Slave"}, {12.0f, "No LINK"},
               {-1.0f, "No LINK"}, {0.0f, "No LINK"}};
  for (const auto& c : cases) {
    AppHarness app;
    app.setReal("IFACE_PXLR2.TCP_LINK.AR_V_1_58", c.state);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getText("IFACE_PXLR2.LOAD_STR.I_TO_STR"), c.text) << c.state;
    for (int k = 1; k <= 11; ++k)
      EXPECT_EQ(app.getBool("IFACE_PXLR2.LOAD_STATUS.OUT_" + std::to_string(k)), static_cast<float>(k) == c.state) << c.state << " " << k;
  }
}

}  // namespace
