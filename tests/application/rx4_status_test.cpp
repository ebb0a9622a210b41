// What a CAN actuator unit reports of its faults: its ten status words unpacked bit by bit, the
// first-out list of its internal faults with the fault's name, and the indications the service
// tool shows of its configuration (dual feedback, CAN1 demand mode, monitor only, valve function).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/application/setpoint_tables.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;


// Word blocks in object order, 0x2446 .. 0x244F; the store holds object k at I_OUT_(k + 3).
const char* const kWords[] = {"ID2446_STAT", "ID2447_STAT", "ID2448_STAT", "ID2449_STAT", "ID244A_STAT",
                              "ID244B_STAT", "ID244C_STAT", "ID244D_STAT", "ID244E_STAT", "ID244F_STAT"};

std::string stored(const std::string& unit, int word) {
  return unit + ".GRP1_16VALS.I_OUT_" + std::to_string(word + 3);
}

// Shutdown word w (0 .. 4) as the unit reports it.
void setShutdownWord(AppHarness& app, const std::string& unit, int w, std::int32_t value) {
  app.setInt(stored(unit, 5 + w), value);
}

std::int32_t bit(int b) { return static_cast<std::int32_t>(1u << (b - 1)); }  // bit b of a word, from 1

TEST(Rx4Status, EveryObjectOfEveryUnitUnpacksIntoItsOwnWord) {
  AppHarness app;
  // A pattern per object, so that a word wired to the wrong object shows: the high bit of a 16-bit
  // word with bit 3, a negative store (sign bit), and bits above 16 that only the service tool sees.
  const std::int32_t patterns[] = {0x8004,     INT32_MIN + 5, 0x0001, 0xFFFF, 0x10000,
                                   0x5555,     0xAAAA,        0x0002, 0x4000, 0x12345678};
  for (int u = 0; u < 5; ++u)
    for (int k = 0; k < 10; ++k) app.setInt(stored(kUnits[u], k), patterns[(k + u) % 10]);
  runPasses(app, kR160, 1);
  for (int u = 0; u < 5; ++u) {
    const std::string unit = kUnits[u];
    // No unit is enabled here: the words are unpacked all the same.
    EXPECT_FALSE(app.getBool(unit + ".ENABLE_NODE.B_NAME"));
    for (int k = 0; k < 10; ++k) {
      const auto word = static_cast<std::uint32_t>(patterns[(k + u) % 10]);
      for (int b = 1; b <= 32; ++b) {
        const std::string out = unit + "." + kWords[k] + ".OUT_" + std::to_string(b) + "_1";
        EXPECT_EQ(app.getBool(out), ((word >> (b - 1)) & 1u) != 0) << out;
      }
    }
  }
}

// Input n of the internal-fault list: shutdown word and bit, and the name shown when it is first.
struct InternalFault {
  int word, bit;
  const char* text;
};
const InternalFault kInternalFaults[30] = {
    {0, 4, "WATCHDOG_RESET_ERR"},          {0, 5, "EEPROM_WRITE_ERR"},
    {0, 6, "EEPROM_READ_ERR"},             {0, 7, "PARAMETER_ERR"},
    {0, 8, "PARAMETER_VERSION_ERR"},       {0, 11, "S12X_ADC0_ERR"},
    {0, 13, "not used INVALID_CASE_ERR"},  {0, 15, "FORCED_TO_PASS_CTRL_ERR "},
    {0, 16, "CTRL_REQ_WHEN_SHTDWN_ERR"},   {1, 13, "SENSE_2V5_LOW_ERR"},
    {1, 14, "SENSE_2V5_HIGH_ERR"},         {1, 15, "SENSE_5V_LOW_ERR"},
    {1, 16, "SENSE_5V_HIGH_ERR"},          {2, 1, "SENSE_15V_LOW_ERR"},
    {2, 2, "SENSE_15V_HIGH_ERR"},          {2, 3, "FEEDBACK_DI_ISO_VOLT_ERR"},
    {3, 7, "STACK_OVERFLOW_ERR"},          {3, 8, "STACK_OVERFLOW_WARNING_ERR"},
    {3, 9, "FAST1X_WATCHDOG_RESET_ERR"},   {3, 10, "MEDIUM4X_WATCHDOG_RESET_ERR"},
    {3, 11, "SLOW16X_WATCHDOG_RESET_ERR"}, {3, 12, "BACKGROUND_WATCHDOG_RESET_ERR"},
    {3, 13, "EXCEPTION_ERR"},              {3, 14, "UNUSED_INTERRUPT_ERR"},
    {4, 3, "SPI_1_2_RX_ERR"},              {4, 4, "EEPROM_READ_TIMEOUT_ERR"},
    {4, 5, "EEPROM_WRITE_TIMEOUT_ERR"},    {4, 6, "EADC_BUSY_SIGNAL_ERR"},
    {4, 7, "SERVO_POSITION_SENSOR_ERR"},   {4, 10, "SPRING_FAULT_ERR"},
};

// The unit's shutdown words with the internal faults n (1 .. 30) set, and nothing else.
void reportInternalFaults(AppHarness& app, const std::string& unit, std::initializer_list<int> faults) {
  std::int32_t words[5] = {};
  for (int n : faults) words[kInternalFaults[n - 1].word] |= bit(kInternalFaults[n - 1].bit);
  for (int w = 0; w < 5; ++w) setShutdownWord(app, unit, w, words[w]);
}

struct FaultList {
  AppHarness& app;
  std::string unit;
  std::string name(const std::string& field) const { return unit + ".INTERN_FLT." + field; }
  std::int32_t first() const { return app.getInt(name("FIRST_ALM")); }
  std::int32_t position(int n) const { return app.getInt(name("ALM_NO_" + std::to_string(n))); }
  bool latched(int n) const { return app.getBool(name("SEL_" + std::to_string(n))); }
  bool flag(const char* field) const { return app.getBool(name(field)); }
  std::string text() const { return app.getText(unit + ".INTRNFLT.I_TO_STR"); }
  // The first-out fault with its name, and the arrival positions (fault, position) of the others.
  void expectFirst(int n, const char* name, std::initializer_list<std::pair<int, int>> positions) const {
    EXPECT_EQ(first(), n);
    EXPECT_EQ(text(), name);
    for (const auto& [fault, at] : positions) EXPECT_EQ(position(fault), at) << "fault " << fault;
  }
};

TEST(Rx4Status, EachInternalFaultIsNamedByItsShutdownBit) {
  AppHarness app;
  runPasses(app, kR160, 1);
  for (const char* unit : kUnits) {
    const FaultList list{app, unit};
    EXPECT_EQ(list.text(), "None") << unit;
    EXPECT_TRUE(app.getBool(list.name("RST"))) << "reset starts at 1";
    EXPECT_FALSE(app.getBool(list.name("OVRD")));
  }
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    for (const char* unit : kUnits) reportInternalFaults(app, unit, {n});
    runPasses(app, kR160, 1);
    for (const char* unit : kUnits) {
      const FaultList list{app, unit};
      EXPECT_EQ(list.first(), n) << unit;
      EXPECT_EQ(list.text(), kInternalFaults[n - 1].text) << unit;
      EXPECT_EQ(list.position(n), 1) << unit;
    }
  }
}

TEST(Rx4Status, WithTheResetAtOneTheListShowsTheFaultsPresent) {
  AppHarness app;
  const FaultList list{app, "_ub164"};
  reportInternalFaults(app, list.unit, {2, 18});
  runPasses(app, kR160, 1);
  list.expectFirst(2, "EEPROM_WRITE_ERR", {{2, 1}, {18, 2}});
  EXPECT_TRUE(list.flag("LATCH1"));
  EXPECT_TRUE(list.flag("HORN"));
  EXPECT_TRUE(list.flag("LOGICAL_OR"));

  reportInternalFaults(app, list.unit, {18});
  runPasses(app, kR160, 1);
  list.expectFirst(18, "STACK_OVERFLOW_WARNING_ERR", {{18, 1}, {2, 0}});
  EXPECT_FALSE(list.latched(2));

  reportInternalFaults(app, list.unit, {});
  runPasses(app, kR160, 1);
  EXPECT_EQ(list.first(), 0);
  EXPECT_EQ(list.text(), "None");
  EXPECT_FALSE(list.flag("LATCH1"));
  EXPECT_FALSE(list.flag("HORN"));
  EXPECT_FALSE(list.flag("LOGICAL_OR"));
}

TEST(Rx4Status, WithTheResetAtZeroTheFirstFaultStaysUntilAReset) {
  AppHarness app;
  const FaultList list{app, "_ub165"};
  app.setBool(list.name("RST"), false);
  reportInternalFaults(app, list.unit, {18});
  runPasses(app, kR160, 1);
  reportInternalFaults(app, list.unit, {2, 18});
  runPasses(app, kR160, 1);
  reportInternalFaults(app, list.unit, {});
  runPasses(app, kR160, 2);
  list.expectFirst(18, "STACK_OVERFLOW_WARNING_ERR", {{18, 1}, {2, 2}});
  EXPECT_TRUE(list.latched(2) && list.latched(18));
  EXPECT_TRUE(list.flag("LATCH1"));
  EXPECT_FALSE(list.flag("LOGICAL_OR")) << "no fault present now";

  app.setBool(list.name("RST"), true);
  runPasses(app, kR160, 1);
  list.expectFirst(0, "None", {{18, 0}});
  EXPECT_FALSE(list.latched(2));
  EXPECT_FALSE(list.flag("LATCH1"));

  // Two faults arriving in one pass of an empty list: the lower-numbered one is first.
  app.setBool(list.name("RST"), false);
  reportInternalFaults(app, list.unit, {25, 9});
  runPasses(app, kR160, 1);
  list.expectFirst(9, "CTRL_REQ_WHEN_SHTDWN_ERR", {{9, 1}, {25, 2}});
}

TEST(Rx4Status, TheOverrideLatchesNothingButTheFaultsStillShowAsPresent) {
  AppHarness app;
  const FaultList list{app, "_ub168"};
  app.setBool(list.name("OVRD"), true);
  reportInternalFaults(app, list.unit, {17});
  runPasses(app, kR160, 1);
  EXPECT_EQ(list.first(), 0);
  EXPECT_EQ(list.text(), "None");
  EXPECT_FALSE(list.latched(17));
  EXPECT_FALSE(list.flag("HORN"));
  EXPECT_FALSE(list.flag("LATCH1"));
  EXPECT_TRUE(list.flag("LOGICAL_OR"));

  // Latched before the override, with the reset at 0: the entry stays as it is.
  app.setBool(list.name("OVRD"), false);
  app.setBool(list.name("RST"), false);
  runPasses(app, kR160, 1);
  app.setBool(list.name("OVRD"), true);
  reportInternalFaults(app, list.unit, {17, 3});
  runPasses(app, kR160, 1);
  EXPECT_EQ(list.first(), 17);
  EXPECT_FALSE(list.latched(3));
}

TEST(Rx4Status, PowerUpResetAndAlarmWordsStayOutOfTheInternalFaults) {
  AppHarness app;
  const FaultList list{app, "_ub167"};
  for (int k = 0; k < 5; ++k) app.setInt(stored(list.unit, k), 0xFFFF);  // every alarm bit
  // The shutdown bits that are no internal fault, POWER_UP_RESET_ERR (word 0 bit 2) among them.
  setShutdownWord(app, list.unit, 0, 0x2B07);
  setShutdownWord(app, list.unit, 1, 0x0FFF);
  setShutdownWord(app, list.unit, 2, 0xFFF8);
  setShutdownWord(app, list.unit, 3, 0xC03F);
  setShutdownWord(app, list.unit, 4, 0xFD83);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(list.flag("LOGICAL_OR"));
  EXPECT_EQ(list.text(), "None");
}

TEST(Rx4Status, IndicationsOfFeedbackDemandModeAndMonitoring) {
  AppHarness app;
  // Before the first 160 ms pass a unit counts as monitored only.
  EXPECT_TRUE(app.getBool("_ub168.MON_ONLY.NOT"));
  // The comparators: feedback mode against 0 (0 is dual feedback), demand-input mode against 7.
  const struct {
    const char *input, *block;
    std::int32_t mode;
    bool gt, eq, lt;
  } cases[] = {
      {"ID2473_TUNE.SAMP_ITUNE", "I_COMPARE1", 0, false, true, false},
      {"ID2473_TUNE.SAMP_ITUNE", "I_COMPARE1", 1, true, false, false},
      {"ID2473_TUNE.SAMP_ITUNE", "I_COMPARE1", 2, true, false, false},
      {"ID245B_TUNE.SAMP_ITUNE", "MODE_CHK", 0, false, false, true},
      {"ID245B_TUNE.SAMP_ITUNE", "MODE_CHK", 7, false, true, false},
      {"ID245B_TUNE.SAMP_ITUNE", "MODE_CHK", 8, true, false, false},
      {"ID245B_TUNE.SAMP_ITUNE", "MODE_CHK", 13, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + std::to_string(c.mode));
    for (const std::string unit : kUnits) app.setInt(unit + "." + c.input, c.mode);
    runPasses(app, kR160, 1);
    for (const std::string unit : kUnits) {
      const std::string block = unit + "." + c.block;
      EXPECT_EQ(app.getBool(block + ".GT"), c.gt) << unit;
      EXPECT_EQ(app.getBool(block + ".EQ"), c.eq) << unit;
      EXPECT_EQ(app.getBool(block + ".LT"), c.lt) << unit;
    }
  }
  for (const bool used : {false, true}) {
    for (const char* unit : kUnits) app.setBool(std::string(unit) + ".DMDS_USED.B_OUT_2", used);
    runPasses(app, kR160, 1);
    for (const std::string unit : kUnits) EXPECT_EQ(app.getBool(unit + ".MON_ONLY.NOT"), !used) << unit;
  }
  // The outer names the service tool shows are these variables.
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT1.DUALFDBK_USED"), "_ub164.I_COMPARE1.EQ");
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT2.ZED_CNFG_ENA"), "_ub165.MODE_CHK.GT");
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT9.MONITOR_MODE"), "_ub168.MON_ONLY.NOT");
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT4.NODE_FUNCT_OUT"), "_ub167.NODE_FUNCT.I_TO_STR");
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT9.NODE_FUNCT_IN"), "_ub168.NODEFUNCT.IN");
  // Units 1-4 take their function from the configuration list: no variable, so no name to map to.
  EXPECT_EQ(pinVariable("RX4_DATA.UNIT1.NODE_FUNCT_IN"), "RX4_DATA.UNIT1.NODE_FUNCT_IN");

  // Every unit's names of its demand, communication fault, motor current and master bit, found by
  // the lookup the service protocol uses: a pin missing from one instance, or pointing into
  // another unit, shows here.
  const char* const outer[] = {"RX4_DATA.UNIT1.", "RX4_DATA.UNIT2.", "RX4_DATA.UNIT3.", "RX4_DATA.UNIT4.",
                               "RX4_DATA.UNIT9."};
  const std::pair<const char*, const char*> pins[] = {{"DEMAND_OUT", "DMD.A_NAME"},
                                                      {"CAN1_FLT", "COMM_FLT_USE.AND"},
                                                      {"MOTOR_CURR", "LAG_MOTORCUR.LAG_2"},
                                                      {"DX_MASTER", "CMD_BIT1.B_IN_3"}};
  for (int u = 0; u < 5; ++u)
    for (const auto& [pin, inner] : pins) {
      const std::string name = std::string(outer[u]) + pin;
      const std::string variable = std::string(kUnits[u]) + "." + inner;
      EXPECT_EQ(pinVariable(name), variable);
      EXPECT_EQ(address(name), address(variable)) << name;
    }
}

TEST(Rx4Status, ValveFunctionFromTheConfigurationOrUnitNinesOwnTunable) {
  AppHarness app;
  runPasses(app, kR160, 1);
  // Unit 9 serves the trip-and-throttle valve unless set to the spare function.
  setpointtables::expectTunable(app, "_ub168", "NODEFUNCT.IN", kTypeInt, 15, 14, 15);
  EXPECT_EQ(app.getText("_ub168.NODE_FUNCT.I_TO_STR"), "TTV - Trip/Throttle Valve");
  for (const char* unit : {"_ub164", "_ub165", "_ub166", "_ub167"})
    EXPECT_FALSE(variableExists(std::string(unit) + ".NODEFUNCT.IN")) << unit << ": no tunable of its own";
  app.setInt("_ub168.NODEFUNCT.IN", 14);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("_ub168.NODE_FUNCT.I_TO_STR"), "Spare_14");

  const struct {
    std::int32_t function;
    const char* text;
  } cases[] = {{0, "Not Used"},
               {1, "Not Used"},
               {2, "HP Valve Demand"},
               {3, "HP Dual Coil A Vlv Demand"},
               {4, "HP Dual Coil B Vlv Demand"},
               {5, "HP Redund Act A Vlv Demand"},
               {6, "HP Redund Act B Vlv Demand"},
               {7, "LP Valve Demand"},
               {8, "LP Dual Coil A Vlv Demand"},
               {9, "LP Dual Coil B Vlv Demand"},
               {10, "LP Redund Act A Vlv Demand"},
               {11, "LP Redund Act B Vlv Demand"},
               {12, "HP2 Valve Demand"},
               {13, "LP2 Valve Demand"},
               {14, "Spare_14"},
               {15, "TTV - Trip/Throttle Valve"},
               {16, "Not Used"},
               {-1, "Not Used"}};
  HeldValues held(app);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // Each unit its own configuration entry: unit n shows the function given to entry n.
    for (int n = 1; n <= 4; ++n)
      held.hold("CNFG_RX4.CNFG_FUNC.LIST_" + std::to_string(n), static_cast<std::int32_t>(n == 3 ? c.function : 2));
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getInt("_ub166.NODEFUNCT.I_NAME"), c.function);
    EXPECT_EQ(app.getText("_ub166.NODE_FUNCT.I_TO_STR"), c.text);
    EXPECT_EQ(app.getText("_ub164.NODE_FUNCT.I_TO_STR"), "HP Valve Demand");
  }
  for (int n = 1; n <= 4; ++n) held.hold("CNFG_RX4.CNFG_FUNC.LIST_" + std::to_string(n), static_cast<std::int32_t>(n + 4));
  runPasses(app, kR160, 1);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(app.getInt(std::string(kUnits[n - 1]) + ".NODEFUNCT.I_NAME"), n + 4);
}

// Every reader of a word in the same pass (alarm latches, lists, the internal faults) runs after
// it, in the piece the unit's split gives it: a word is still as it was before its own piece and
// computed by its end.
TEST(Rx4Status, EachUnitComputesItsWordsAndListInItsOwnPieces) {
  const struct {
    const char* unit;
    int alarm1to3, alarm4, alarm0, shutdown0, shutdown1to4, list, indications;
  } units[] = {
      {"_ub164", 172, 172, 173, 174, 175, 177, 177}, {"_ub165", 179, 179, 179, 181, 181, 184, 184},
      {"_ub166", 185, 185, 185, 187, 188, 190, 190}, {"_ub167", 191, 192, 192, 193, 194, 196, 197},
      {"_ub168", 198, 198, 198, 200, 200, 203, 203},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    const std::string unit = u.unit;
    AppHarness app;
    for (int k = 0; k < 10; ++k) app.setInt(stored(unit, k), 1);
    setShutdownWord(app, unit, 0, bit(4));  // internal fault 1
    app.setInt(unit + ".ID245B_TUNE.SAMP_ITUNE", 8);
    runPasses(app, kR160, 1);  // the 160 ms copies of the words now hold them
    const struct {
      std::string name;
      int piece;
    } outputs[] = {
        {unit + ".ID2447_STAT.OUT_1_1", u.alarm1to3}, {unit + ".ID2448_STAT.OUT_1_1", u.alarm1to3},
        {unit + ".ID2449_STAT.OUT_1_1", u.alarm1to3}, {unit + ".ID244A_STAT.OUT_1_1", u.alarm4},
        {unit + ".ID2446_STAT.OUT_1_1", u.alarm0},    {unit + ".ID244B_STAT.OUT_4_1", u.shutdown0},
        {unit + ".ID244C_STAT.OUT_1_1", u.shutdown1to4}, {unit + ".ID244F_STAT.OUT_1_1", u.shutdown1to4},
        {unit + ".INTERN_FLT.LOGICAL_OR", u.list},    {unit + ".MODE_CHK.GT", u.indications},
    };
    for (const auto& o : outputs) {
      SCOPED_TRACE(o.name);
      app.setBool(o.name, false);
      for (int p = 1; p < o.piece; ++p) app.runPiece(kR160, p);
      EXPECT_FALSE(app.getBool(o.name)) << "before its piece";
      app.runPiece(kR160, o.piece);
      EXPECT_TRUE(app.getBool(o.name)) << "in its piece";
    }
  }
}

}  // namespace
