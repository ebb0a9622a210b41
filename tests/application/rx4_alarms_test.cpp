// The alarm words of a CAN actuator unit: conditions the unit reports, each held until the unit's
// alarm reset and masked by its own override switch; the reset passed on to the unit; the list
// override of a unit not in use; and the 40 ms communication faults, motor current and summary
// alarm. Every unit runs the same logic; the tests drive all five at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;


// The condition that sets each alarm word 1 .. 24 (words 25 .. 30 have none).
const char* const kSources[24] = {
    "ID2447_STAT.OUT_1_1",  "ID2447_STAT.OUT_2_1",  "ID2447_STAT.OUT_3_1",  "ID2447_STAT.OUT_4_1",
    "ID2447_STAT.OUT_5_1",  "ID2447_STAT.OUT_6_1",  "ID2447_STAT.OUT_7_1",  "ID2447_STAT.OUT_8_1",
    "ID2447_STAT.OUT_9_1",  "ID2447_STAT.OUT_10_1", "ID2447_STAT.OUT_11_1", "ID2447_STAT.OUT_12_1",
    "ID2448_STAT.OUT_6_1",  "ID2448_STAT.OUT_10_1", "ID2449_STAT.OUT_15_1", "ID2449_STAT.OUT_16_1",
    "ID244A_STAT.OUT_12_1", "ID244A_STAT.OUT_13_1", "ID244A_STAT.OUT_14_1", "ID244A_STAT.OUT_15_1",
    "ID244A_STAT.OUT_16_1", "ID2448_STAT.OUT_15_1", "ID2446_STAT.OUT_2_1",  "CAN1FLT.OR",
};

std::string name(const char* unit, const std::string& field) { return std::string(unit) + "." + field; }
std::string word(int k) { return "ALM" + std::to_string(k) + ".LATCH"; }
std::string masked(int k) { return "OVRD" + std::to_string(k) + ".AND"; }

void setAll(AppHarness& app, const std::string& field, bool on) {
  for (const char* u : kUnits) app.setBool(name(u, field), on);
}

void holdAll(HeldValues& held, const std::string& field, bool on) {
  for (const char* u : kUnits) held.hold(name(u, field), on);
}

void releaseAll(HeldValues& held, const std::string& field) {
  for (const char* u : kUnits) held.release(name(u, field), false);
}

// The unit reports words 0 .. 4 of its alarm status in the parameter group it is read from; a
// condition `IDxxxx_STAT.OUT_b_1` is bit b-1 of its word. Source 24 is the unit's CAN fault, held.
void report(AppHarness& app, HeldValues& held, int k, bool on) {
  if (k == 24) {
    holdAll(held, "CAN1FLT.OR", on);
    return;
  }
  const std::string source = kSources[k - 1];
  const int word = std::stoi(source.substr(5, 1), nullptr, 16) - 6 + 3;  // ID2446 .. ID244A
  const int bit = std::stoi(source.substr(source.find("OUT_") + 4)) - 1;
  for (const char* u : kUnits)
    app.setInt(name(u, "GRP1_16VALS.I_OUT_" + std::to_string(word)), on ? std::int32_t{1} << bit : 0);
}

// The operator's alarm reset of each unit, a momentary command.
void resetCommand(AppHarness& app, bool on) {
  for (const char* u : kUnits) serviceWrite(app, u, "OPERATE_CMDS.IN_1", on);
}

TEST(Rx4Alarms, EachConditionLatchesItsOwnWordUntilAResetFindsItGone) {
  AppHarness app;
  HeldValues held(app);
  holdAll(held, "CAN1FLT.OR", false);  // no unit answers on the bus here
  for (int k = 1; k <= 24; ++k) {
    SCOPED_TRACE(kSources[k - 1]);
    report(app, held, k, true);
    runPasses(app, kR160, 2);
    report(app, held, k, false);
    runPasses(app, kR160, 1);
    for (const char* u : kUnits)
      for (int j = 1; j <= 30; ++j) {
        EXPECT_EQ(app.getBool(name(u, word(j))), j == k) << u << " word " << j;
        EXPECT_EQ(app.getBool(name(u, masked(j))), j == k) << u << " word " << j;
      }
    resetCommand(app, true);
    runPasses(app, kR160, 2);
    for (const char* u : kUnits) EXPECT_FALSE(app.getBool(name(u, word(k)))) << u;
    resetCommand(app, false);
    runPasses(app, kR160, 1);
  }
}

TEST(Rx4Alarms, TheResetIsALevelThatAPresentConditionOutlasts) {
  AppHarness app;
  HeldValues held(app);
  report(app, held, 13, true);  // ID2448_STAT.OUT_6_1
  runPasses(app, kR160, 1);
  held.hold("CNFG_RX4.ALM_RESET.B_NAME", true);  // the reset common to all units
  runPasses(app, kR160, 2);
  for (const char* u : kUnits) {
    EXPECT_TRUE(app.getBool(name(u, "ALMRST_CMD.OR"))) << u;
    EXPECT_TRUE(app.getBool(name(u, "ALM13.LATCH"))) << u << ": still reported";
  }
  report(app, held, 13, false);
  runPasses(app, kR160, 1);
  for (const char* u : kUnits) EXPECT_FALSE(app.getBool(name(u, "ALM13.LATCH"))) << u << ": reset still held";

  // Words without a condition are cleared on every pass, whatever is written into them.
  held.hold("CNFG_RX4.ALM_RESET.B_NAME", false);
  for (int k = 25; k <= 30; ++k) setAll(app, word(k), true);
  runPasses(app, kR160, 1);
  for (const char* u : kUnits)
    for (int k = 25; k <= 30; ++k) {
      EXPECT_FALSE(app.getBool(name(u, word(k)))) << u << " word " << k;
      EXPECT_FALSE(app.getBool(name(u, masked(k)))) << u << " word " << k;
    }
}

TEST(Rx4Alarms, ASwitchMasksOnlyItsOwnWordAndTheWordStaysLatched) {
  AppHarness app;
  HeldValues held(app);
  for (const char* u : kUnits)
    for (int w = 3; w <= 7; ++w) app.setInt(name(u, "GRP1_16VALS.I_OUT_" + std::to_string(w)), 0xFFFF);
  report(app, held, 24, true);
  runPasses(app, kR160, 2);
  for (const char* u : kUnits)
    for (int w = 3; w <= 7; ++w) app.setInt(name(u, "GRP1_16VALS.I_OUT_" + std::to_string(w)), 0);
  report(app, held, 24, false);
  for (int k = 1; k <= 24; ++k) {
    SCOPED_TRACE(k);
    const std::string sw = "ALMS_OVRD.IN_" + std::to_string(k);
    setAll(app, sw, true);
    runPasses(app, kR160, 1);
    for (const char* u : kUnits)
      for (int j = 1; j <= 24; ++j) {
        EXPECT_TRUE(app.getBool(name(u, word(j)))) << u << " word " << j;
        EXPECT_EQ(app.getBool(name(u, masked(j))), j != k) << u << " word " << j;
      }
    setAll(app, sw, false);
    runPasses(app, kR160, 1);
    for (const char* u : kUnits) EXPECT_TRUE(app.getBool(name(u, masked(k)))) << u << ": unmasked again";
  }
  // The spread words are the unit's outer pins as well.
  EXPECT_EQ(address("RX4_DATA.UNIT1.DMD_SPREAD_ALM"), address("_ub164.OVRD13.AND"));
  EXPECT_EQ(address("RX4_DATA.UNIT9.FDBK_SPREAD_ALM"), address("_ub168.OVRD14.AND"));
  // Switch 31 has no word; its copy is for the unit's CAN fault entry.
  setAll(app, "ALMS_OVRD.IN_31", true);
  runPasses(app, kR160, 1);
  for (const char* u : kUnits) EXPECT_TRUE(app.getBool(name(u, "ALMS_OVRD.LIST_31"))) << u;
}

TEST(Rx4Alarms, ResetPassedOnOnlyWithSomethingActiveAndListsOverriddenWhileNotInUse) {
  const struct {
    bool enabled, listOverride, reset, active;
    bool passed, disabled, overridden;
  } cases[] = {
      {true, false, true, false, false, false, false},  // nothing active: not passed to the unit
      {true, false, true, true, true, false, false},
      {true, false, false, true, false, false, false},
      {true, true, false, false, false, false, true},
      {false, false, false, false, false, true, true},  // not in use: overridden whatever the switch
      {false, true, true, true, true, true, true},
  };
  AppHarness app;
  HeldValues held(app);
  for (const auto& c : cases) {
    for (const char* enable : kEnables) held.hold(enable, c.enabled);
    setAll(app, "ORVD_ALM.IN_2", c.listOverride);
    resetCommand(app, c.reset);
    holdAll(held, "ALMSD_ACTIV.OR", c.active);
    runPasses(app, kR160, 2);
    for (const char* u : kUnits) {
      EXPECT_EQ(app.getBool(name(u, "ALM_RST_PASS.AND")), c.passed) << u;
      EXPECT_EQ(app.getBool(name(u, "DIS_NODE.NOT")), c.disabled) << u;
      EXPECT_EQ(app.getBool(name(u, "ORVD_ALM.OR")), c.overridden) << u;
    }
  }
}

TEST(Rx4Alarms, CommunicationFaultsCountOnlyForAUnitInUse) {
  const struct {
    const char* fault;  // the one fault set
    bool enabled;
    bool pdo, sdo, used;
  } cases[] = {
      {"", true, false, false, false},
      {"RXPDO1.MSG_TO", true, true, true, true},
      {"RXPDO2.MSG_TO", true, true, true, true},
      {"RXPDO3.MSG_TO", true, true, true, true},
      {"RXPDO4.MSG_TO", true, true, true, true},
      {"GRP1_SDOFLT.B_ALARM", true, false, true, true},
      {"GRP2_SDOFLT.B_ALARM", true, false, true, true},
      {"RXPDO3.MSG_TO", false, true, true, false},
      {"GRP2_SDOFLT.B_ALARM", false, false, true, false},
  };
  const char* const faults[] = {"RXPDO1.MSG_TO", "RXPDO2.MSG_TO", "RXPDO3.MSG_TO", "RXPDO4.MSG_TO",
                                "GRP1_SDOFLT.B_ALARM", "GRP2_SDOFLT.B_ALARM"};
  AppHarness app;
  HeldValues held(app);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.enabled ? " in use" : " not in use"));
    for (const char* enable : kEnables) held.hold(enable, c.enabled);
    for (const char* f : faults) setAll(app, f, std::string(f) == c.fault);
    runPasses(app, kR160, 2);
    for (const char* u : kUnits) {
      EXPECT_EQ(app.getBool(name(u, "PDO_FLT.OR")), c.pdo) << u;
      EXPECT_EQ(app.getBool(name(u, "CANPDO_OKAY.NOT")), !c.pdo) << u;
      EXPECT_EQ(app.getBool(name(u, "SDO_FLTS.OR")), c.sdo) << u;
      EXPECT_EQ(app.getBool(name(u, "COMM_FLT_USE.AND")), c.used) << u;
    }
  }
}

TEST(Rx4Alarms, MotorCurrentIsTheSignedLowHalfLaggedAndHeldWhileNotInUse) {
  const struct {
    std::int32_t raw, counts;
    float amps;
  } cases[] = {
      {0xFFFF, -1, -0.00048828f},
      {0x12345, 0x2345, 4.40868f},  // the high half is not the current
      {0x8000, -32768, -15.99996f},
      {2048, 2048, 0.99999744f},
  };
  InCharge inCharge;
  AppHarness app;
  HeldValues held(app);
  for (const char* enable : kEnables) held.hold(enable, true);
  runPasses(app, kR160, 2);  // the 40 ms pieces see the enable from the next frame
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    for (const char* u : kUnits) app.setInt(name(u, "ID2418.IOUT"), c.raw);
    runPasses(app, kR40, 2);
    for (const char* u : kUnits) {
      EXPECT_EQ(app.getInt(name(u, "ID2418_CALC.I_OUT_1")), c.counts) << u;
      EXPECT_FLOAT_EQ(app.getReal(name(u, "ID2418_CALC.A_OUT_1")), c.amps) << u;
    }
  }
  // From rest, the lag of 0.5 s covers about 86 % of a step in 1 s (25 passes of 40 ms).
  for (const char* u : kUnits) {
    app.setReal(name(u, "LAG_MOTORCUR.LAG_2"), 0.0f);
    EXPECT_FLOAT_EQ(app.getReal(name(u, "LAG_MOTORCUR.LAG_TAU")), 0.5f) << u;
  }
  runPasses(app, kR40, 25);
  for (const char* u : kUnits) EXPECT_NEAR(app.getReal(name(u, "LAG_MOTORCUR.LAG_2")), 0.86f, 0.02f) << u;

  held.hold(kEnables[1], false);  // unit 2 no longer in use
  runPasses(app, kR160, 2);
  for (const char* u : kUnits) app.setInt(name(u, "ID2418.IOUT"), 0xFFFF);
  runPasses(app, kR40, 2);
  EXPECT_FLOAT_EQ(app.getReal("_ub164.ID2418_CALC.A_OUT_1"), -0.00048828f);
  EXPECT_FLOAT_EQ(app.getReal("_ub165.ID2418_CALC.A_OUT_1"), 0.99999744f) << "held";
}

TEST(Rx4Alarms, SummaryAlarmOfAUnitInUseReachesItsNodeSheet) {
  const char* const sources[] = {"STATUS0.B_OUT_5", "AL_MSG.LATCH_AE", "CANFLT_OVRD.AND"};
  const char* const sums[] = {"RX4_DATA_N1.ALM_SUM.OR", "RX4_DATA_N2.ALM_SUM.OR", "RX4_DATA_N3.ALM_SUM.OR",
                              "RX4_DATA_N4.ALM_SUM.OR", "RX4_DATA_N9.ALM_SUM.OR"};
  AppHarness app;
  HeldValues held(app);
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    for (bool enabled : {true, false}) {
      for (const char* enable : kEnables) held.hold(enable, enabled);
      holdAll(held, source, true);
      runPasses(app, kR160, 2);
      for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(app.getBool(name(kUnits[n], "ID243B_OR.OR"))) << kUnits[n];
        EXPECT_EQ(app.getBool(name(kUnits[n], "NODE_ALM.AND")), enabled) << kUnits[n];
        if (enabled) {
          EXPECT_TRUE(app.getBool(sums[n])) << sums[n];
        }
      }
      releaseAll(held, source);
    }
  }
  runPasses(app, kR160, 2);
  for (const char* u : kUnits) EXPECT_FALSE(app.getBool(name(u, "ID243B_OR.OR"))) << u;
}

// Unit 9's lost CAN link counts in its summary only while the unit takes its demand over CAN
// (demand modes 8 to 13), as it does with units 1 to 4, and from the first passes on it counts
// nothing for a unit not in use.
TEST(Rx4Alarms, UnitNinesLostLinkCountsOnlyWhileItTakesItsDemandOverCan) {
  AppHarness app;
  for (int pass = 0; pass < 8; ++pass) {
    runPasses(app, kR40, 1);
    EXPECT_FALSE(app.getBool("RX4_DATA_N9.CANFLT_SW.B_SW")) << "pass " << pass;
  }
  HeldValues held(app);
  held.hold(kEnables[4], true);
  held.hold("RX4_DATA_N9.CAN_HEALTH_ID9.B_NAME", false);
  const struct {
    std::int32_t mode;
    bool counts;
  } cases[] = {{7, false}, {8, true}, {13, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    held.hold("_ub168.ID245B_TUNE.SAMP_ITUNE", c.mode);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("RX4_DATA_N9.CANFLT_SW.B_SW"), c.counts);
    if (c.counts) {
      EXPECT_TRUE(app.getBool("RX4_DATA_N9.ALM_SUM.OR"));
    }
  }
}

}  // namespace
