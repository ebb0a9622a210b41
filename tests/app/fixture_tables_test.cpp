// The tables generated for the fixture application keep the layout and order rules of the
// variable model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/appcode.h"
#include "data/eetable.h"
#include "data/listtexts.h"
#include "data/vartables.h"
#include "tests/support/service_rule.h"

namespace {

std::string fullName(int record) {
  for (int s = 1; s < numDbugHdr - 1; ++s)
    if (record >= _dbug_hdr[s].first && record <= _dbug_hdr[s].last)
      return std::string(_dbug_hdr[s].name) + "." + _dbug_var[record].name;
  return "";
}

int sheetIndex(const std::string& name) {
  for (int s = 1; s < numDbugHdr - 1; ++s)
    if (name == _dbug_hdr[s].name) return s;
  return -1;
}

// The value element of a record, through the range record for real and integer tunables.
const void* valueOf(const DbugVarEntry& v) {
  if (v.kind == kKindPlain || v.type == kTypeBool || v.type == kTypeString) return v.address;
  if (v.type == kTypeReal) return static_cast<const RealTunableRange*>(v.address)->value;
  return static_cast<const IntTunableRange*>(v.address)->value;
}

TEST(FixtureTables, EmptyFirstAndClosingRecordsAndBookends) {
  for (int r : {0, numDbugVar - 1}) {
    EXPECT_EQ(_dbug_var[r].type, 0);
    EXPECT_EQ(_dbug_var[r].address, nullptr);
    EXPECT_STREQ(_dbug_var[r].name, "");
    EXPECT_STREQ(_dbug_var[r].rateGroup, "");
  }
  for (int h : {0, numDbugHdr - 1}) {
    EXPECT_EQ(_dbug_hdr[h].first, 0);
    EXPECT_EQ(_dbug_hdr[h].last, numDbugHdr - 2);
    EXPECT_STREQ(_dbug_hdr[h].name, "");
  }
}

TEST(FixtureTables, SheetsInByteOrderThenSystemSheetsCoveringEveryRecord) {
  std::vector<std::string> names;
  for (int s = 1; s < numDbugHdr - 1; ++s) names.push_back(_dbug_hdr[s].name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALARMS", "CHART", "FAST", "LIMITS", "SLOW", "ZCALC", "_ub1", "_ub2",
                                             "_ub3", "_ub4", "_SYS_VARS", "_APP_VARS"}));
  int next = 1;
  for (int s = 1; s < numDbugHdr - 1; ++s) {
    EXPECT_EQ(_dbug_hdr[s].first, next) << _dbug_hdr[s].name;
    EXPECT_GE(_dbug_hdr[s].last, _dbug_hdr[s].first);
    next = _dbug_hdr[s].last + 1;
  }
  EXPECT_EQ(next, numDbugVar - 1);
  EXPECT_STREQ(_dbug_var[_dbug_hdr[sheetIndex("_SYS_VARS")].first].name, "Product Name");
  EXPECT_STREQ(_dbug_var[_dbug_hdr[sheetIndex("_APP_VARS")].first].name, "App Name");
}

TEST(FixtureTables, BlocksByNameFieldsInTypeOrder) {
  std::vector<std::string> fast;
  const DbugHdrEntry& sheet = _dbug_hdr[sheetIndex("FAST")];
  for (int r = sheet.first; r <= sheet.last; ++r) fast.push_back(_dbug_var[r].name);
  EXPECT_EQ(fast, (std::vector<std::string>{"DELAYED.ZMINUS1", "EARLY.A_NAME", "LAST.A_NAME", "PID_OUT.A_NAME",
                                            "RUN.B_NAME", "RUN.IN", "SLOW_ECHO.A_NAME", "SPEED.A_NAME", "SPEED.IN",
                                            "TWICE.ADD"}));
  for (int r = 1; r < numDbugVar - 1; ++r) {
    std::string group = _dbug_var[r].rateGroup;
    std::string sheet = fullName(r).substr(0, 4);
    const char* expected = sheet == "FAST" || sheet == "_ub1" || sheet == "LIMI"                      ? "_R10"
                           : sheet == "ZCAL"                                                          ? "_R20"
                           : sheet[0] != '_' || sheet == "_ub2" || sheet == "_ub3" || sheet == "_ub4" ? "_R40"
                                                                                                    : "";
    EXPECT_EQ(group, expected) << fullName(r);
  }
}

TEST(FixtureTables, SlotsIncreaseWithTheRecordInEveryArray) {
  const void* last[6] = {};
  for (int r = 1; r < numDbugVar - 1; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    if (std::string(v.rateGroup).empty()) break;  // the system records follow
    int a = std::string("BAIUTC").find(v.type);
    if (a == 3) a = 2;
    const void* here = valueOf(v);
    if (last[a]) {
      EXPECT_LT(last[a], here) << fullName(r);
    }
    last[a] = here;
  }
}

TEST(FixtureTables, TunablesPointAtTheirRangeRecordsInOrder) {
  int real = 0;
  for (int r = 1; r < numDbugVar - 1; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    if (v.kind == kKindPlain) continue;
    if (v.type == kTypeReal) {
      EXPECT_EQ(v.address, &_an_tune[real]) << fullName(r);
      ++real;
    } else {
      EXPECT_TRUE(v.type == kTypeBool || v.type == kTypeString) << fullName(r);
    }
  }
  EXPECT_EQ(real, _numEEATUNE);
  ASSERT_EQ(_numEEATUNE, 3);  // CHART.BACK.D_TIME, FAST.SPEED.IN, ZCALC.SET_PT.TUNE
  EXPECT_EQ(_an_tune[0].maximum, 10.0f);
  EXPECT_EQ(_an_tune[1].minimum, 0.0f);
  EXPECT_EQ(_an_tune[1].maximum, 5000.0f);
  EXPECT_EQ(_numEEITUNES, 0);
  EXPECT_EQ(_numEETTUNES, 0);
  // The one real sampled tunable: its TUNE's range record and its EN_ENT_OUT word.
  ASSERT_EQ(num_samp_tunes, 1);
  EXPECT_EQ(_samp_tunes[0].kind, kSampTuneOpen);
  EXPECT_EQ(_samp_tunes[1].kind, kSampTuneEntry);
  EXPECT_EQ(_samp_tunes[1].tunable, &_an_tune[2]);
  EXPECT_EQ(_samp_tunes[2].kind, kSampTuneClose);
}

TEST(FixtureTables, UserBlockInstancesAndPinMappings) {
  // Instances are numbered by the byte order of their names, the nested one included.
  std::vector<std::string> instances(UserBlockNames, UserBlockNames + numUserBlockNames);
  EXPECT_EQ(instances, (std::vector<std::string>{"FAST.GATE1", "SLOW.GATE2", "SLOW.WRAP", "SLOW.WRAP.G"}));
  std::vector<std::string> mappings(UserBlockOutputMappings, UserBlockOutputMappings + numUserBlockOutputMappings);
  EXPECT_EQ(mappings, (std::vector<std::string>{
                          "FAST.GATE1.IN _ub1.VALUE.IN", "FAST.GATE1.ENABLE _ub1.EN.IN",
                          "FAST.GATE1.OUT _ub1.RESULT.A_NAME", "FAST.GATE1.ACTIVE _ub1.BOTH.AND",
                          "SLOW.GATE2.IN _ub2.VALUE.IN", "SLOW.GATE2.ENABLE _ub2.EN.IN",
                          "SLOW.GATE2.OUT _ub2.RESULT.A_NAME", "SLOW.GATE2.ACTIVE _ub2.BOTH.AND",
                          "SLOW.WRAP.IN _ub3.V.IN", "SLOW.WRAP.OUT _ub3.G.OUT", "SLOW.WRAP.G.IN _ub4.VALUE.IN",
                          "SLOW.WRAP.G.ENABLE _ub4.EN.IN", "SLOW.WRAP.G.OUT _ub4.RESULT.A_NAME",
                          "SLOW.WRAP.G.ACTIVE _ub4.BOTH.AND", "%SLOW.BOTH.IN_2 _ub1.BOTH.AND"}));
  // Every mapping's right side is a variable of the instance's sheet.
  std::set<std::string> names;
  for (int r = 1; r < numDbugVar - 1; ++r) names.insert(fullName(r));
  // (An outer pin may name a pin of a nested instance, which names the variable in turn.)
  for (const std::string& m : mappings) {
    if (m == "SLOW.WRAP.OUT _ub3.G.OUT") continue;
    if (m[0] == '%') continue;
    EXPECT_TRUE(names.count(m.substr(m.find(' ') + 1))) << m;
  }
  // The override made the second instance's constant a tunable; the first keeps its constant.
  int ub1Both = -1, ub2Both = -1;
  for (int r = 1; r < numDbugVar - 1; ++r) {
    if (fullName(r) == "_ub1.BOTH.IN_2") ub1Both = r;
    if (fullName(r) == "_ub2.BOTH.IN_2") ub2Both = r;
  }
  ASSERT_GT(ub1Both, 0);
  ASSERT_GT(ub2Both, 0);
  EXPECT_EQ(_dbug_var[ub1Both].kind, kKindPlain);
  EXPECT_EQ(_dbug_var[ub2Both].kind, kKindTunable);
}

TEST(FixtureTables, ServiceTableFirstGroupThenEverythingInTableOrder) {
  const std::array<int, 8> counts = support::checkServiceRule(std::map<std::string, int>{{"FAST.TWICE.ADD", 1}});
  EXPECT_EQ(counts[1], 0);  // no tunable with a side effect here
  EXPECT_EQ(counts[5], 1);  // ZCALC.SET_PT.TUNE
  auto flagsOf = [](const std::string& name) {
    std::vector<int> flags;
    for (std::int32_t i = 0; i < numHmiData - 1; ++i)
      if (name == HmiDataName[i]) flags.push_back(HmiDataVals[i].serviceFlags);
    return flags;
  };
  struct Case {
    const char* name;
    std::vector<int> flags;  // of its entries, in table order
  };
  const Case cases[] = {
      {"FAST.SPEED.IN", {4}},                // a tunable
      {"FAST.TWICE.ADD", {3, 3}},            // listed: forced in the first group too
      {"FAST.SPEED.A_NAME", {3}},            // a block output
      {"FAST.RUN.IN", {6}},                  // a constant
      {"SLOW.LABEL.S_NAME", {6}},            // a text output: no touch path
      {"ZCALC.SET_PT.TUNE", {5}},            // sampled
  };
  for (const Case& c : cases) EXPECT_EQ(flagsOf(c.name), c.flags) << c.name;
  EXPECT_EQ(HmiDataVals[0].readLevel, 0);
  EXPECT_STREQ(HmiDataName[numHmiData - 1], "");
  EXPECT_EQ(HmiDataVals[numHmiData - 1].readLevel, -1);
  // The signals of unwritten sheets close the table, writable.
  EXPECT_STREQ(HmiDataName[numHmiData - 2], "LIMITER.USE.A_NAME");
  EXPECT_EQ(HmiDataVals[numHmiData - 2].serviceFlags, 4);
}

}  // namespace

namespace {

TEST(FixtureExchange, SlotsAndCopiesAreExactlyThoseTheWiringNeeds) {
  // Read across groups: FAST.TWICE.ADD and two booleans (an enable pin and an instance's output
  // pin) by the 40 ms group, FAST.SPEED.A_NAME by the 20 ms group, SLOW.TOTAL.ADD by the 10 ms one.
  EXPECT_EQ(std::vector<std::int32_t>(_num_dn, _num_dn + 5), (std::vector<std::int32_t>{2, 2, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(_num_up, _num_up + 5), (std::vector<std::int32_t>{0, 1, 0, 0, 0}));
  // Each mover writes exactly the slots of its pair.
  for (int f = 0; f < kRateGroups; ++f)
    for (int s = f + 1; s < kRateGroups; ++s) {
      _app_clear_store();
      for (int i = 0; i < NUM_mr_b; ++i) mr_b[i] = 1;
      for (int i = 0; i < NUM_mr_r; ++i) mr_r[i] = static_cast<float>(i + 1);
      _rg_movers[f][s]();
      int written = (dn_b[0] != 0) + (dn_b[1] != 0) + (dn_r[0] != 0) + (dn_r[1] != 0) + (up_r[0] != 0);
      int expected = f == 0 && s == 2 ? 4 : f == 0 && s == 1 ? 1 : 0;
      EXPECT_EQ(written, expected) << "mover " << f << "-" << s;
    }
}

TEST(FixtureEeTable, BuildDateFirstThenEveryPersistentValueInTableOrder) {
  ASSERT_EQ(_eeinittab[0].type, kEeMoeDate);
  EXPECT_EQ(_eeinittab[0].live, nullptr);
  std::vector<const void*> persistent;
  for (int r = 1; r < numDbugVar - 1; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    if (std::string(v.rateGroup).empty()) break;
    if (v.kind != kKindPlain || std::string(v.name) == "HOURS.A_NAME") persistent.push_back(valueOf(v));
  }
  std::vector<const void*> live;
  int n = 1;
  for (; _eeinittab[n].type != kEeEnd; ++n) live.push_back(_eeinittab[n].live);
  EXPECT_EQ(live, persistent);
  EXPECT_EQ(*static_cast<const float*>(_eeinittab[1].initial), 0.08f);  // CHART.BACK.D_TIME's written value
}

}  // namespace

namespace {

// Entry n of a latched list carries its sheet's text; an entry without one an empty descriptor;
// the three special entries follow the last.
TEST(FixtureListTexts, EachEntryCarriesItsDescriptor) {
  ASSERT_EQ(numLatchListTexts, 1);
  EXPECT_STREQ(_latch_list_texts[0].list, "ALARMS.TRIPS");
  EXPECT_EQ(_latch_list_texts[0].entries, 3);
  const char* const expected[] = {
      "ALARMS.TRIPS.SEL_1,Word 3 Bit 12 ANALOG_BACKUP_DEMAND_SIGNAL_ERR,,500",
      "",
      "ALARMS.TRIPS.SEL_3,External Trip Input 3,,500",
      "ALARMS.TRIPS,Reset command activated,,1",
      "ALARMS.TRIPS,All events cleared,,1",
      "ALARMS.TRIPS,Acknowledge command activated,,1",
  };
  for (int n = 1; n <= 6; ++n) EXPECT_STREQ(latchListDescriptor("ALARMS.TRIPS", n), expected[n - 1]) << n;
  EXPECT_EQ(latchListDescriptor("ALARMS.TRIPS", 0), nullptr);
  EXPECT_EQ(latchListDescriptor("ALARMS.TRIPS", 7), nullptr);
  EXPECT_EQ(latchListDescriptor("ALARMS.OTHER", 1), nullptr);
  EXPECT_EQ(latchListDescriptor(nullptr, 1), nullptr);
}

}  // namespace
