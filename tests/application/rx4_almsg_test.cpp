// A CAN actuator unit's alarm list, as the operator and the service tool see it: the unit's alarm
// bits latch in order of arrival with their texts until an alarm reset finds them gone, nothing
// latches while the unit's alarms are overridden; and the small mode blocks beside the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/latchlists.h"
#include "data/listtexts.h"
#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;

struct Unit {
  const char* sheet;
  std::uint32_t list;  // the service tool's number of its alarm list
  const char* enable;
  const char* tag;
  const char* instance;
};
const Unit kUnits[] = {
    {"_ub164", 7, "CNFG_RX4.SHOW_N1.OR", "Node 1", "RX4_DATA.UNIT1"},
    {"_ub165", 9, "CNFG_RX4.SHOW_N2.OR", "Node 2", "RX4_DATA.UNIT2"},
    {"_ub166", 11, "CNFG_RX4.SHOW_N3.OR", "Node 3", "RX4_DATA.UNIT3"},
    {"_ub167", 13, "CNFG_RX4.SHOW_N4.OR", "Node 4", "RX4_DATA.UNIT4"},
    {"_ub168", 15, "CNFG_TTV.QX9_9_USED.B_NAME", "Node 9 TTV", "RX4_DATA.UNIT9"},
};

// The list's items as the service protocol reads them: entry number and event time, in order.
std::vector<std::pair<int, TimeValue>> items(std::uint32_t list) {
  std::vector<std::pair<int, TimeValue>> out;
  const std::uint32_t n = GetLatchAESize(list);
  for (std::uint32_t k = 0; k < n; ++k) {
    std::uint16_t code = 0;
    TimeValue time{99, 99};
    EXPECT_EQ(GetNextLatchAEInfo(list, k, &code, &time), 1) << k;
    out.emplace_back(code, time);
  }
  return out;
}

std::vector<int> codes(std::uint32_t list) {
  std::vector<int> out;
  for (const auto& [code, time] : items(list)) out.push_back(code);
  return out;
}

std::int32_t stateCount(std::uint32_t list) { return *_latch_lists[list]->stateCnt; }

class Rx4AlarmList : public ::testing::Test {
 protected:
  AppHarness app;
  HeldValues held{app};
  std::string u = "_ub164";

  void SetUp() override {
    for (const Unit& unit : kUnits) {
      held.hold(unit.enable, true);
      held.hold(std::string(unit.sheet) + ".ORVD_ALM.OR", false);
      held.hold(std::string(unit.sheet) + ".ALMRST_CMD.OR", false);
    }
    runPasses(app, kR160, 2);
  }
  void hold(const std::string& inner, bool on) { held.hold(u + "." + inner, on); }
  bool sel(int n) { return app.getBool(u + ".AL_MSG.SEL_" + std::to_string(n)); }
  std::int32_t almNo(int n) { return app.getInt(u + ".AL_MSG.ALM_NO_" + std::to_string(n)); }
  std::int32_t first() { return app.getInt(u + ".AL_MSG.FIRST_ALM"); }
  bool latched() { return app.getBool(u + ".AL_MSG.LATCH_AE"); }
  bool horn() { return app.getBool(u + ".AL_MSG.HORN"); }
  void pass() { runPasses(app, kR160, 1); }
};

// Every unit: two alarms on together enter in entry order, the lower one first-out, one change
// counted; they stay latched when their bits go, and the service tool reads them from the unit's
// list with zero times.
TEST_F(Rx4AlarmList, AlarmsLatchInArrivalOrderInEveryUnitsList) {
  for (const Unit& unit : kUnits) {
    SCOPED_TRACE(unit.sheet);
    u = unit.sheet;
    EXPECT_TRUE(items(unit.list).empty());
    const std::int32_t count = stateCount(unit.list);
    hold("ID2446_STAT.OUT_5_1", true);
    hold("ID2446_STAT.OUT_2_1", true);
    pass();
    EXPECT_TRUE(sel(2) && sel(5));
    EXPECT_EQ(almNo(2), 1);
    EXPECT_EQ(almNo(5), 2);
    EXPECT_EQ(first(), 2);
    EXPECT_TRUE(latched() && horn());
    EXPECT_TRUE(app.getBool(u + ".AL_MSG.LOGICAL_OR"));
    EXPECT_EQ(stateCount(unit.list), count + 1);

    hold("ID2446_STAT.OUT_5_1", false);
    hold("ID2446_STAT.OUT_2_1", false);
    pass();
    EXPECT_FALSE(app.getBool(u + ".AL_MSG.LOGICAL_OR"));
    EXPECT_TRUE(sel(2) && sel(5)) << "a latched alarm waits for a reset";
    EXPECT_EQ(stateCount(unit.list), count + 1);
    const auto read = items(unit.list);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].first, 2);
    EXPECT_EQ(read[1].first, 5);
    for (const auto& [code, time] : read) {
      EXPECT_EQ(time.sec, 0u);
      EXPECT_EQ(time.usec, 0u);
    }
    EXPECT_EQ(app.getTime(u + ".AL_MSG.EV_TM_5").sec, 0u);
  }
}

TEST_F(Rx4AlarmList, EachEntryCarriesItsUnitsDescriptor) {
  const struct {
    const char* list;
    int entry;
    const char* text;
  } cases[] = {
      {"_ub164.AL_MSG", 2, "_ub164.AL_MSG.SEL_2,Word 0 Bit 2 POWER_UP_RESET_ERR,,500"},
      {"_ub165.AL_MSG", 26, "_ub165.AL_MSG.SEL_26,Word 1 Bit 10 ELEC_LAT_TEMPERATURE_HIGHG_ERR,,500"},
      {"_ub166.AL_MSG", 44, "_ub166.AL_MSG.SEL_44,Word 2 Bit 12 POSFB _INVALID_ERR,,500"},
      {"_ub167.AL_MSG", 80, "_ub167.AL_MSG.SEL_80,Word 4 Bit 16 STABILITY_WARNING_ERR,,500"},
      {"_ub168.AL_MSG", 81, "_ub168.AL_MSG.SEL_81,Spare_81,,500"},
      {"_ub168.AL_MSG", 82, ""},
      {"_ub168.AL_MSG", 83, "_ub168.AL_MSG.SEL_83,Analog Backup Dmd to RX-4 failed,,500"},
  };
  for (const auto& c : cases) {
    const char* text = latchListDescriptor(c.list, c.entry);
    ASSERT_NE(text, nullptr) << c.list << " " << c.entry;
    EXPECT_STREQ(text, c.text);
  }
  for (const Unit& unit : kUnits) {
    const LatchList* list = _latch_lists[unit.list];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->name), std::string(unit.sheet) + ".AL_MSG");
    EXPECT_EQ(list->entries, 83);
    EXPECT_EQ(list->specialEntries, 0) << "no reset, all-cleared or acknowledge items";
    EXPECT_FALSE(list->logged);
  }
}

// A reset takes the entries whose bit has gone and closes up the others; the first-out stays 0
// until the list has been empty.
TEST_F(Rx4AlarmList, AResetRemovesOnlyTheAlarmsThatHaveGone) {
  hold("ID2446_STAT.OUT_7_1", true);
  pass();
  hold("ID2448_STAT.OUT_8_1", true);  // entry 40
  hold("ID2446_STAT.OUT_7_1", false);
  pass();
  ASSERT_EQ(codes(7), (std::vector<int>{7, 40}));

  hold("ALMRST_CMD.OR", true);
  pass();
  EXPECT_FALSE(sel(7));
  EXPECT_EQ(almNo(7), 0);
  EXPECT_EQ(almNo(40), 1);
  EXPECT_EQ(first(), 0);
  EXPECT_TRUE(latched() && horn());
  EXPECT_EQ(codes(7), (std::vector<int>{40}));

  // Held reset: the list follows the bits, a new one arriving behind the one that stayed.
  hold("ID2449_STAT.OUT_7_1", true);  // entry 55
  pass();
  EXPECT_EQ(codes(7), (std::vector<int>{40, 55}));
  EXPECT_EQ(first(), 40) << "each reset pass takes the first slot anew";

  hold("ID2448_STAT.OUT_8_1", false);
  hold("ID2449_STAT.OUT_7_1", false);
  pass();
  EXPECT_TRUE(codes(7).empty());
  EXPECT_FALSE(latched() || horn());
  EXPECT_EQ(first(), 0);
  hold("ALMRST_CMD.OR", false);
  hold("ID2449_STAT.OUT_7_1", true);
  pass();
  EXPECT_EQ(first(), 55) << "an empty list takes a new first-out";
}

// A disabled or overridden unit latches nothing, and a reset then clears even active alarms;
// once the override goes the active bits arrive anew.
TEST_F(Rx4AlarmList, TheOverrideBlocksArrivalsAndLetsTheResetClearAll) {
  u = "_ub167";
  hold("ID244A_STAT.OUT_3_1", true);  // entry 67
  pass();
  ASSERT_TRUE(sel(67));
  hold("ORVD_ALM.OR", true);
  hold("ALMRST_CMD.OR", true);
  hold("ID2446_STAT.OUT_4_1", true);
  pass();
  EXPECT_TRUE(codes(13).empty());
  EXPECT_FALSE(sel(67) || sel(4) || latched());
  hold("ALMRST_CMD.OR", false);
  pass();
  EXPECT_FALSE(sel(4)) << "no arrival under the override";
  hold("ORVD_ALM.OR", false);
  pass();
  EXPECT_EQ(codes(13), (std::vector<int>{4, 67}));
  EXPECT_EQ(first(), 4);
}

// Entry 81 is the CAN fault unless its own override is set, 83 the analog backup demand fault;
// entry 82 has no input.
TEST_F(Rx4AlarmList, TheCanAndBackupDemandFaultsLatch) {
  u = "_ub168";
  hold("ALMS_OVRD.LIST_31", true);
  hold("CAN1FLT.OR", true);
  pass();
  EXPECT_FALSE(sel(81));
  EXPECT_FALSE(app.getBool(u + ".CANFLT_ALM.AND"));
  hold("ALMS_OVRD.LIST_31", false);
  hold("AN_BAKUP_FLT.B_NAME", true);
  pass();
  EXPECT_EQ(codes(15), (std::vector<int>{81, 83}));
  EXPECT_FALSE(sel(82));
}

class Rx4UnitModes : public Rx4AlarmList {};

// The service tool's names of the unit's results are these variables.
TEST(Rx4UnitNames, PinsNameTheUnitsResults) {
  AppHarness app;
  const std::pair<const char*, const char*> pins[] = {
      {"RX4_DATA.UNIT1.ALM_SUM_OP", "_ub164.AL_MSG.LATCH_AE"},
      {"RX4_DATA.UNIT2.CAN1_DMD_USED", "_ub165.CAN1DMD_USED.B_NAME"},
      {"RX4_DATA.UNIT3.BACKUP_DMD_USED", "_ub166.DMDS_USED.B_OUT_1"},
      {"RX4_DATA.UNIT4.DUAL_AI_USED", "_ub167.DMDS_USED.B_OUT_3"},
      {"RX4_DATA.UNIT9.DI_DMD_USED", "_ub168.DMDS_USED.B_OUT_4"},
      {"RX4_DATA.UNIT9.TTV_DIDMD_ONLY", "_ub168.DMDS_USED.B_OUT_5"},
      {"RX4_DATA.UNIT1.DEVICE_TAG", "_ub164.DEV_TAG.S_NAME"},
      {"RX4_DATA.UNIT1.DMDSPRD_MODE", "_ub164.DMD_SPRD_MODE.I_NAME"},
  };
  for (const auto& [pin, inner] : pins) EXPECT_EQ(address(pin), address(inner)) << pin;
}

TEST_F(Rx4UnitModes, DemandSourcesOfTheDemandInputMode) {
  const struct {
    std::int32_t mode;
    bool backup, can1, dualAi, di, diOnly;
  } cases[] = {
      {0, 1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 0},  {2, 0, 0, 0, 0, 0},  {3, 1, 0, 1, 0, 0},  {4, 1, 0, 1, 0, 0},
      {5, 0, 0, 0, 1, 1},  {6, 0, 0, 0, 1, 0},  {7, 0, 0, 0, 1, 0},  {8, 0, 1, 0, 0, 0},  {9, 1, 1, 0, 0, 0},
      {10, 1, 1, 0, 0, 0}, {11, 0, 1, 0, 1, 0}, {12, 1, 1, 0, 1, 0}, {13, 1, 1, 0, 1, 0}, {14, 0, 0, 0, 0, 0},
      {-1, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    held.hold(u + ".ID245B_TUNE.SAMP_ITUNE", c.mode);
    pass();
    EXPECT_EQ(app.getBool(u + ".DMDS_USED.B_OUT_1"), c.backup);
    EXPECT_EQ(app.getBool(u + ".DMDS_USED.B_OUT_2"), c.can1);
    EXPECT_EQ(app.getBool(u + ".CAN1DMD_USED.B_NAME"), c.can1);
    EXPECT_EQ(app.getBool(u + ".DMDS_USED.B_OUT_3"), c.dualAi);
    EXPECT_EQ(app.getBool(u + ".DMDS_USED.B_OUT_4"), c.di);
    EXPECT_EQ(app.getBool(u + ".DMDS_USED.B_OUT_5"), c.diOnly);
  }
  // A disabled unit keeps what it decoded last.
  held.hold(u + ".ID245B_TUNE.SAMP_ITUNE", std::int32_t{5});
  pass();
  held.hold(kUnits[0].enable, false);
  held.hold(u + ".ID245B_TUNE.SAMP_ITUNE", std::int32_t{9});
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool(u + ".DMDS_USED.B_OUT_5"));
  EXPECT_FALSE(app.getBool(u + ".DMDS_USED.B_OUT_2"));
}

TEST_F(Rx4UnitModes, DriveRevisionLetter) {
  const struct {
    std::int32_t rev;
    const char* text;
  } cases[] = {{1, "-"}, {2, "A"}, {27, "Z"}, {28, "AA"}, {29, "AB"}, {31, "AD"}, {0, "none"}, {32, "none"}, {-3, "none"}};
  // The revision arrives as the unit's object 0x2495 in parameter group 0.
  for (const auto& c : cases) {
    held.hold(u + ".GRP0_VALS.I_OUT_7", c.rev);
    pass();
    EXPECT_EQ(app.getText(u + ".DRV_REV.I_TO_STR"), c.text) << c.rev;
  }
}

// Manual mode of the dump valve only in calibration mode; leaving it returns to automatic for
// the one-shot's seven passes.
TEST_F(Rx4UnitModes, DumpValveManualModeEndsWithCalibration) {
  runPasses(app, kR160, 7);  // the pulse of the start, which finds the unit out of calibration
  ASSERT_FALSE(app.getBool(u + ".GO_AUTO.OR"));
  hold("DUMPV_CMDS.OUT_4", true);
  pass();
  EXPECT_FALSE(app.getBool(u + ".MANUL_MODE.LATCH")) << "not in calibration mode";
  hold("IN_CALMODE.B_NAME", true);
  pass();
  EXPECT_TRUE(app.getBool(u + ".MANUL_MODE.LATCH"));
  EXPECT_FALSE(app.getBool(u + ".AUTO_MODE.NOT"));
  EXPECT_EQ(app.getInt(u + ".EXIT_CAL_OS.R_TIME"), 1);
  hold("DUMPV_CMDS.OUT_4", false);
  hold("IN_CALMODE.B_NAME", false);
  EXPECT_EQ(passesWith(app, kR160, 10, u + ".GO_AUTO.OR"), timerPasses(1.0f, 0.16f));
  EXPECT_EQ(timerPasses(1.0f, 0.16f), 7);
  EXPECT_FALSE(app.getBool(u + ".MANUL_MODE.LATCH"));
  EXPECT_TRUE(app.getBool(u + ".AUTO_MODE.NOT"));
  EXPECT_EQ(app.getInt(u + ".EXIT_CAL_OS.R_TIME"), 0);
}

TEST_F(Rx4UnitModes, FlagsAndCopiesOfTheUnit) {
  u = "_ub166";
  // Defaults: a run-switch shutdown lists while the unit may run; a CAN fault is no shutdown.
  held.hold(u + ".GRP1_16VALS.I_OUT_8", std::int32_t{0x2000});  // shutdown Word 0 bit 14
  hold("RUN_ENABLE.B_NAME", true);
  hold("CAN1FLT.OR", true);
  hold("COMM_FLT_USE.AND", true);
  hold("CNFG_MODE.B_NAME", true);
  hold("DIS_NODE.NOT", false);
  hold("ID2454_CALC.B_OUT_1", true);
  held.hold(u + ".ID241D.IOUT", std::int32_t{3});
  held.hold(u + ".GRP1_16VALS.I_OUT_14", std::int32_t{2});
  hold("DUMPV_CMDS.OUT_1", true);
  pass();
  EXPECT_TRUE(app.getBool(u + ".DI_ENA.AND"));
  EXPECT_FALSE(app.getBool(u + ".COMFLT_SD.AND"));
  EXPECT_TRUE(app.getBool(u + ".CANFLT_OVRD.AND"));
  EXPECT_TRUE(app.getBool(u + ".CALIBMODE.AND"));
  EXPECT_FALSE(app.getBool(u + ".DISABL_SDOS.OR"));
  EXPECT_FALSE(app.getBool(u + ".DISABL_WR.NOT"));
  EXPECT_EQ(app.getInt(u + ".DMD_OP_MODE.I_ADD"), 3);
  EXPECT_EQ(app.getInt(u + ".DMD_SPRD_MODE.I_NAME"), 2);
  EXPECT_TRUE(app.getBool(u + ".DMPVOPEN_CMD.OR"));
  EXPECT_FALSE(app.getBool(u + ".DMPVCLOSE_CMD.OR"));
  EXPECT_FLOAT_EQ(app.getReal(u + ".DLY_10.A_NAME"), 0.01f);
  EXPECT_FLOAT_EQ(app.getReal(u + ".DLY_20.A_NAME"), 0.02f);
  EXPECT_FLOAT_EQ(app.getReal(u + ".DLY_40.A_NAME"), 0.04f);
  EXPECT_FLOAT_EQ(app.getReal(u + ".DLY_100.A_NAME"), 0.1f);
  for (const Unit& unit : kUnits) EXPECT_EQ(app.getText(std::string(unit.sheet) + ".DEV_TAG.S_NAME"), unit.tag);

  hold("RUN_ENABLE.B_NAME", false);
  hold("ALMS_OVRD.LIST_31", true);
  hold("DIS_NODE.NOT", true);
  app.setBool(u + ".COMFLT_SD.IN_2", true);
  app.setInt(u + ".DMD_OP_MODE.IN_2", 1);
  app.setBool(u + ".DMPVCLOSE_CMD.IN_2", true);
  app.setText(u + ".DEV_TAG.IN", "Feed pump");
  pass();
  EXPECT_FALSE(app.getBool(u + ".DI_ENA.AND"));
  EXPECT_TRUE(app.getBool(u + ".COMFLT_SD.AND"));
  EXPECT_FALSE(app.getBool(u + ".CANFLT_OVRD.AND"));
  EXPECT_TRUE(app.getBool(u + ".DISABL_SDOS.OR"));
  EXPECT_EQ(app.getInt(u + ".DMD_OP_MODE.I_ADD"), 4);
  EXPECT_TRUE(app.getBool(u + ".DMPVCLOSE_CMD.OR"));
  EXPECT_EQ(app.getText(u + ".DEV_TAG.S_NAME"), "Feed pump");
}

}  // namespace
