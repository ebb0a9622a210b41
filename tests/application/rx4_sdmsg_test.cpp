// A CAN actuator unit's shutdown list and what the service tool shows beside it: the list latches
// the unit's shutdown bits in arrival order until the unit's alarm reset finds them gone, each unit
// on its own list; the first-out texts of both lists, the dump valve's state and command toggle,
// the feedback modes and the firmware identity.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/latchlists.h"
#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;

const char* const kInstances[] = {"RX4_DATA.UNIT1", "RX4_DATA.UNIT2", "RX4_DATA.UNIT3", "RX4_DATA.UNIT4",
                                  "RX4_DATA.UNIT9"};
const std::uint32_t kListNumbers[] = {8, 10, 12, 14, 16};

// The condition of shutdown entry n: bit b of shutdown word w (objects 0x244B .. 0x244F), except
// the run-switch shutdown, the CAN link fault and the service tool's command.
std::string condition(const std::string& unit, int n) {
  if (n == 14) return unit + ".DI_ENA.AND";
  if (n == 81) return unit + ".COMFLT_SD.AND";
  if (n == 82) return unit + ".ID2523_CALC.B_OUT_1";
  const char* const words[] = {"ID244B_STAT", "ID244C_STAT", "ID244D_STAT", "ID244E_STAT", "ID244F_STAT"};
  return unit + "." + words[(n - 1) / 16] + ".OUT_" + std::to_string((n - 1) % 16 + 1) + "_1";
}

// The list's items as the service protocol reads them: entry numbers in arrival order, and the
// times, which this list never keeps.
std::vector<int> items(std::uint32_t list) {
  std::vector<int> codes;
  const std::uint32_t n = GetLatchAESize(list);
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint16_t code = 0;
    TimeValue time{1, 1};
    EXPECT_NE(GetNextLatchAEInfo(list, k, &code, &time), 0) << k;
    EXPECT_EQ(time.sec, 0u);
    EXPECT_EQ(time.usec, 0u);
    codes.push_back(code);
  }
  return codes;
}

// A unit's list with its override off, as for a unit in use. The shutdown conditions arrive as
// the unit sends them: bits of its five shutdown words; the run switch counts with the unit enabled
// to run, the CAN link fault where the list is configured to take it.
struct ShutdownList : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  std::string u = "_ub164";
  std::map<std::string, std::array<std::int32_t, 5>> words;

  void SetUp() override {
    for (const char* unit : kUnits) {
      const std::string s = unit;
      held.hold(s + ".ORVD_ALM.OR", false);
      held.hold(s + ".ALMRST_CMD.OR", false);
      held.hold(s + ".RUN_ENABLE.B_NAME", true);
      held.hold(s + ".CAN1FLT.OR", true);
    }
    runPasses(app, kR160, 2);
  }
  void set(int n, bool on) {
    if (n == 81) {
      app.setBool(u + ".COMFLT_SD.IN_2", on);
    } else if (n == 82) {
      // The unit is off, so its parameter block keeps what it last computed.
      app.setBool(u + ".ID2523_CALC.B_OUT_1", on);
    } else {
      std::int32_t& word = words[u][static_cast<std::size_t>((n - 1) / 16)];
      const std::int32_t bit = 1 << ((n - 1) % 16);
      word = on ? (word | bit) : (word & ~bit);
      app.setInt(u + ".GRP1_16VALS.I_OUT_" + std::to_string(8 + (n - 1) / 16), word);
    }
  }
  void reset(bool on) { held.hold(u + ".ALMRST_CMD.OR", on); }
  void pass() { runPasses(app, kR160, 1); }
  int number(int n) { return app.getInt(u + ".SD_MSG.ALM_NO_" + std::to_string(n)); }
  bool latched(int n) { return app.getBool(u + ".SD_MSG.SEL_" + std::to_string(n)); }
  int first() { return app.getInt(u + ".SD_MSG.FIRST_ALM"); }
  std::string firstText() { return app.getText(u + ".FIRST_SD.I_TO_STR"); }
  bool summary() { return app.getBool(u + ".SD_MSG.LATCH_AE"); }
  bool horn() { return app.getBool(u + ".SD_MSG.HORN"); }
  int changes() { return app.getInt(u + ".SD_MSG.STATE_CNT"); }
};

TEST_F(ShutdownList, EntriesArriveInTableOrderAndStayUntilAResetFindsTheirConditionGone) {
  EXPECT_EQ(firstText(), "None");
  const int before = changes();
  set(4, true);
  set(2, true);
  pass();
  EXPECT_EQ(number(2), 1);
  EXPECT_EQ(number(4), 2);
  EXPECT_EQ(first(), 2);
  EXPECT_EQ(firstText(), "POWER_UP_RESET_ERR");
  EXPECT_TRUE(summary());
  EXPECT_TRUE(horn());
  EXPECT_EQ(changes(), before + 1) << "one change for the pass";
  EXPECT_EQ(app.getTime(u + ".SD_MSG.EV_TM_2").sec, 0u);
  EXPECT_EQ(items(8), (std::vector<int>{2, 4}));

  set(40, true);
  pass();
  EXPECT_EQ(number(40), 3);
  EXPECT_EQ(first(), 2) << "the first-out entry stays while the list fills";

  // Gone, but latched until a reset.
  set(2, false);
  pass();
  EXPECT_TRUE(latched(2));
  EXPECT_TRUE(app.getBool(u + ".SD_MSG.LOGICAL_OR"));
  EXPECT_EQ(changes(), before + 2);

  // The reset takes entry 2 out and renumbers the others; the first-out entry went with it.
  reset(true);
  pass();
  EXPECT_FALSE(latched(2));
  EXPECT_EQ(number(2), 0);
  EXPECT_EQ(number(4), 1);
  EXPECT_EQ(number(40), 2);
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(firstText(), "None");
  EXPECT_TRUE(summary());
  EXPECT_TRUE(horn());
  EXPECT_EQ(changes(), before + 2) << "a reset alone is no change";
  EXPECT_EQ(items(8), (std::vector<int>{4, 40}));

  // Held: each pass removes what has gone since, and a new arrival joins behind.
  pass();
  EXPECT_EQ(items(8), (std::vector<int>{4, 40}));
  set(40, false);
  set(30, true);
  pass();
  EXPECT_EQ(items(8), (std::vector<int>{4, 30}));
  EXPECT_EQ(number(30), 2);
  reset(false);
  set(4, false);
  set(30, false);
  pass();
  EXPECT_TRUE(summary()) << "no reset, no removal";
  EXPECT_FALSE(app.getBool(u + ".SD_MSG.LOGICAL_OR"));
  reset(true);
  pass();
  EXPECT_FALSE(summary());
  EXPECT_FALSE(horn());
  EXPECT_EQ(GetLatchAESize(8), 0u);
}

TEST_F(ShutdownList, TheOverrideLetsNothingInAndAResetUnderItEmptiesTheList) {
  set(5, true);
  pass();
  held.hold(u + ".ORVD_ALM.OR", true);
  set(81, true);
  pass();
  EXPECT_FALSE(latched(81));
  EXPECT_TRUE(app.getBool(u + ".SD_MSG.LOGICAL_OR"));
  reset(true);
  pass();
  EXPECT_FALSE(latched(5)) << "removed with its condition still 1";
  EXPECT_FALSE(summary());
  EXPECT_FALSE(horn());
  EXPECT_EQ(first(), 0);
  reset(false);
  held.hold(u + ".ORVD_ALM.OR", false);
  pass();
  EXPECT_EQ(items(8), (std::vector<int>{5, 81})) << "the standing conditions arrive anew";
  EXPECT_EQ(firstText(), "EEPROM_WRITE_ERR");
}

// Each condition feeds its own entry: raised one at a time from the last, each takes the next
// place; and the list then holds all 82.
TEST_F(ShutdownList, EveryConditionFeedsItsOwnEntryAndAFullListHoldsAll) {
  for (int n = 82; n >= 1; --n) {
    set(n, true);
    pass();
    ASSERT_EQ(number(n), 83 - n) << condition(u, n);
  }
  const std::vector<int> listed = items(8);
  ASSERT_EQ(listed.size(), 82u);
  for (int k = 0; k < 82; ++k) EXPECT_EQ(listed[static_cast<std::size_t>(k)], 82 - k);
  EXPECT_EQ(first(), 82);
  EXPECT_EQ(firstText(), "Shutdown Cmd from ServTool");
}

TEST_F(ShutdownList, EachUnitKeepsItsOwnListAndAllAtOnceArriveInTableOrder) {
  u = "_ub168";
  for (int n = 1; n <= 82; ++n) set(n, true);
  pass();
  for (int n = 1; n <= 82; ++n) ASSERT_EQ(number(n), n) << n;
  EXPECT_EQ(firstText(), "not used");
  EXPECT_EQ(GetLatchAESize(16), 82u);
  for (std::uint32_t list : {8u, 10u, 12u, 14u}) EXPECT_EQ(GetLatchAESize(list), 0u) << list;
  EXPECT_FALSE(app.getBool("_ub164.SD_MSG.LATCH_AE"));
  // Another unit's reset leaves this list alone.
  for (int n = 1; n <= 82; ++n) set(n, false);
  held.hold("_ub167.ALMRST_CMD.OR", true);
  pass();
  EXPECT_EQ(GetLatchAESize(16), 82u);
}

// The lists by number, with their descriptors: the unit's sheet, the entry, its text and code 500;
// no reset, all-cleared or acknowledge entries, and not logged.
TEST(Rx4ShutdownListTables, EveryUnitsListCarriesTheEntryTexts) {
  for (int i = 0; i < 5; ++i) {
    const LatchList* list = _latch_lists[kListNumbers[i]];
    ASSERT_NE(list, nullptr) << kListNumbers[i];
    const std::string unit = kUnits[i];
    EXPECT_EQ(list->name, unit + ".SD_MSG");
    EXPECT_EQ(list->entries, 82);
    EXPECT_EQ(list->specialEntries, 0);
    EXPECT_FALSE(list->logged);
    const struct {
      int entry;
      const char* text;
    } cases[] = {
        {1, "Word 0 Bit 1 not used"},
        {2, "Word 0 Bit 2 POWER_UP_RESET_ERR"},
        {12, "Word 0 Bit 12 CAN Initiated Shutdown"},
        {15, "Word 0 Bit 15 FORCED_TO_PASS_CTRL_ERR "},
        {30, "Word 1 Bit 14 SENSE_2V5_ERR"},
        {44, "Word 2 Bit 12 POSFB _INVALID_ERR"},
        {47, "Word 2 Bit 15 not used"},
        {80, "Word 4 Bit 16 STABILITY_WARNING_ERR"},
        {81, "ZED CAN Link error CAN Comm Link Error"},
        {82, "SD Cmd from ServTool SD Cmd from ServTool"},
    };
    for (const auto& c : cases)
      EXPECT_EQ(list->lPtr[c.entry - 1].pszDescriptor,
                unit + ".SD_MSG.SEL_" + std::to_string(c.entry) + "," + c.text + ",,500");
  }
}

// The service tool's names of the unit block for these variables.
TEST(Rx4ShutdownListTables, ThePinsNameTheUnitsVariables) {
  const struct {
    const char* pin;
    const char* variable;
  } pins[] = {
      {"DUMPVLV_AVAIL_IN", "DUMPVLV_AVAIL.IN"}, {"DUMPV_AVAIL", "ZED_OR_RX4.OR"},
      {"DV_IN_AUTO", "DV_AUTO.NOT"},            {"DV_IS_OPEN", "DV_OPEN.B_NAME"},
      {"DV_RETURN_TIME", "DV_RTRN_TIME.A_NAME"}, {"FDBK2_SOLO", "FDBK2_ONLY.EQ"},
      {"FIRST_ALM_OUT", "FIRSTALM.I_SW"},       {"FIRST_ALM_STR", "FIRST_AL.I_TO_STR"},
      {"FIRST_SD_OUT", "SD_MSG.FIRST_ALM"},     {"FIRST_SD_STR", "FIRST_SD.I_TO_STR"},
      {"SD_SUM_OP", "SD_MSG.LATCH_AE"},         {"APP_ID_PN", "FW_APP_ID_PN.I_NAME"},
      {"APP_ID_REV", "FW_APP_ID_REV.S_NAME"},
  };
  for (int i = 0; i < 5; ++i)
    for (const auto& p : pins)
      EXPECT_EQ(address(std::string(kInstances[i]) + "." + p.pin), address(std::string(kUnits[i]) + "." + p.variable))
          << kInstances[i] << " " << p.pin;
}

// The alarm list's first-out text, with the override message while overrides hide alarms and the
// list is empty.
TEST_F(ShutdownList, TheFirstAlarmTextShowsTheOverrideWhileTheAlarmListIsEmpty) {
  const auto firstAlarm = [&] { return app.getText(u + ".FIRST_AL.I_TO_STR"); };
  held.hold(u + ".AL_MSG.LATCH_AE", false);
  held.hold(u + ".AL_MSG.FIRST_ALM", std::int32_t{0});
  pass();
  EXPECT_EQ(firstAlarm(), "None");
  app.setBool(u + ".ALMS_OVRD.IN_30", true);
  pass();
  EXPECT_EQ(app.getInt(u + ".FIRSTALM.I_SW"), 1);
  EXPECT_EQ(firstAlarm(), "OVRD Active");
  held.hold(u + ".AL_MSG.LATCH_AE", true);
  const struct {
    std::int32_t entry;
    const char* text;
  } cases[] = {
      {2, "POWER_UP_RESET_ERR"},     {12, "CAN Commanded SD"},
      {47, "Primary CAN Dmd Failed"}, {48, "CAN Backup Dmd Source Failed"},
      {51, "CAN1 Comm Link Error"},   {82, "Shutdown Cmd from ServTool"},
      {83, "Analog Backup Dmd to RX-4 failed"}, {84, "None"},
      {-1, "None"},                   {0, "None"},
  };
  for (const auto& c : cases) {
    held.hold(u + ".AL_MSG.FIRST_ALM", c.entry);
    pass();
    EXPECT_EQ(app.getInt(u + ".FIRSTALM.I_SW"), c.entry);
    EXPECT_EQ(firstAlarm(), c.text) << c.entry;
  }
}

TEST_F(ShutdownList, TheFirmwareRevisionReadsAsLetters) {
  const struct {
    std::int32_t number;
    const char* text;
  } cases[] = {{1, "-"}, {2, "A"}, {27, "Z"}, {28, "AA"}, {31, "AD"}, {32, "none"}, {0, "none"}, {-1, "none"}};
  for (const auto& c : cases) {
    app.setInt(u + ".ID2514_CALC.I_OUT_1", c.number);
    pass();
    EXPECT_EQ(app.getText(u + ".FIRMW_REV.I_TO_STR"), c.text) << c.number;
    EXPECT_EQ(app.getText(u + ".FW_APP_ID_REV.S_NAME"), c.text) << c.number;
  }
  app.setInt(u + ".ID2513_CALC.I_OUT_1", 5418);
  pass();
  EXPECT_EQ(app.getInt(u + ".FW_APP_ID_PN.I_NAME"), 5418);
}

// The toggle the unit acts on: each rising command changes it, both in one pass cancel.
TEST_F(ShutdownList, EachDumpValveCommandTogglesTheCommandBit) {
  const auto toggle = [&](bool open, bool close) {
    app.setBool(u + ".DMPVOPEN_CMD.IN_2", open);
    app.setBool(u + ".DMPVCLOSE_CMD.IN_2", close);
    pass();
    return app.getBool(u + ".DV_FF.T_FLIPFLOP");
  };
  EXPECT_FALSE(toggle(false, false));
  EXPECT_TRUE(toggle(true, false));
  EXPECT_TRUE(toggle(true, false)) << "held: no new edge";
  EXPECT_FALSE(toggle(false, true));
  EXPECT_TRUE(toggle(true, false)) << "the close fell, the open rose";
  EXPECT_TRUE(toggle(false, false));
  EXPECT_TRUE(toggle(true, true)) << "both rising cancel";
  EXPECT_TRUE(toggle(false, false));
  EXPECT_FALSE(toggle(true, false)) << "a second open while 1 toggles back";
}

// The dump valve's indications and the copies of the unit's modes, each unit its own.
TEST(Rx4DumpValveAndModes, TheIndicationsFollowTheUnitAndTheirTunables) {
  AppHarness app;
  HeldValues held(app);
  for (const char* unit : kUnits) {
    const std::string s = unit;
    held.hold(s + ".STATUS1.B_OUT_5", false);
  }
  // Past the start-up second in which leaving calibration puts the dump valve back to auto.
  runPasses(app, kR160, 8);
  const std::string u = "_ub166";
  EXPECT_TRUE(app.getBool(u + ".DV_AUTO.NOT"));
  EXPECT_FALSE(app.getBool(u + ".DV_OPEN.B_NAME"));
  EXPECT_FALSE(app.getBool(u + ".ZED_OR_RX4.OR"));

  held.hold(u + ".MANUL_MODE.LATCH", true);
  held.hold(u + ".STATUS1.B_OUT_5", true);
  held.hold(u + ".ID2420.IOUT", std::int32_t{3});
  app.setReal(u + ".ID2468_CALC.A_OUT_1", 2.5f);
  app.setInt(u + ".GRP1_16VALS.I_OUT_20", 2);
  app.setInt(u + ".GRP1_16VALS.I_OUT_21", 1);
  app.setBool(u + ".ID2464_CALC.B_OUT_1", true);
  runPasses(app, kR160, 2);  // the 80 and 10 ms values cross at the frame boundary
  EXPECT_TRUE(app.getBool(u + ".DUMPV_MANUAL.B_NAME"));
  EXPECT_FALSE(app.getBool(u + ".DV_AUTO.NOT"));
  EXPECT_TRUE(app.getBool(u + ".DV_OPEN.B_NAME"));
  EXPECT_EQ(app.getInt(u + ".DVLV_OP_MODE.I_NAME"), 3);
  EXPECT_FLOAT_EQ(app.getReal(u + ".DV_RTRN_TIME.A_NAME"), 2.5f);
  EXPECT_EQ(app.getInt(u + ".FDBKMODE.I_NAME"), 2);
  EXPECT_EQ(app.getInt(u + ".FDBK_SPRD_MODE.I_NAME"), 1);
  EXPECT_TRUE(app.getBool(u + ".ZED_OR_RX4.OR"));
  EXPECT_FALSE(app.getBool("_ub167.DV_OPEN.B_NAME")) << "another unit";

  // The tunables force the indications on their own.
  held.hold(u + ".MANUL_MODE.LATCH", false);
  held.hold(u + ".STATUS1.B_OUT_5", false);
  app.setBool(u + ".ID2464_CALC.B_OUT_1", false);
  app.setBool(u + ".DUMPV_MANUAL_IN_OR.IN_1", true);
  app.setBool(u + ".DVOPEN_STAT.IN_2", true);
  app.setBool(u + ".DUMPVLV_AVAIL.IN", true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(u + ".DV_AUTO.NOT"));
  EXPECT_TRUE(app.getBool(u + ".DV_OPEN.B_NAME"));
  EXPECT_TRUE(app.getBool(u + ".DUMPVLV_AVAIL.B_NAME"));
  EXPECT_TRUE(app.getBool(u + ".ZED_OR_RX4.OR"));

  const struct {
    std::int32_t mode;
    bool gt, eq, lt;
  } modes[] = {{0, false, false, true}, {1, false, false, true}, {2, false, true, false}, {3, true, false, false}};
  for (const auto& m : modes) {
    app.setInt(u + ".ID2473_TUNE.SAMP_ITUNE", m.mode);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool(u + ".FDBK2_ONLY.GT"), m.gt) << m.mode;
    EXPECT_EQ(app.getBool(u + ".FDBK2_ONLY.EQ"), m.eq) << m.mode;
    EXPECT_EQ(app.getBool(u + ".FDBK2_ONLY.LT"), m.lt) << m.mode;
  }
}

// The two bytes of alarm word 1 as the unit sends it, only while the unit is enabled.
TEST(Rx4DumpValveAndModes, TheAlarmWordSplitsIntoItsTwoBytesWhileTheUnitIsEnabled) {
  AppHarness app;
  HeldValues held(app);
  held.hold(kEnables[4], true);
  const std::string u = "_ub168";
  const struct {
    std::int32_t word, low, high;
  } cases[] = {{0x1234, 0x34, 0x12}, {-1, 255, 255}, {-32768, 0x00, 0x80}, {0xABCD, 0xCD, 0xAB}, {0x12345678, 0x78, 0x56}};
  for (const auto& c : cases) {
    app.setInt(u + ".GRP1_16VALS.I_OUT_4", c.word);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt(u + ".I16_2BYTES.I_OUT_1"), c.low) << c.word;
    EXPECT_EQ(app.getInt(u + ".I16_2BYTES.I_OUT_2"), c.high) << c.word;
  }
  EXPECT_FALSE(app.getBool(u + ".I16_2BYTES.ALM"));
  held.hold(kEnables[4], false);
  app.setInt(u + ".GRP1_16VALS.I_OUT_4", 0x1234);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt(u + ".I16_2BYTES.I_OUT_1"), 0x78) << "disabled: held";
  EXPECT_EQ(app.getInt(u + ".I16_2BYTES.I_OUT_2"), 0x56);
}

}  // namespace
