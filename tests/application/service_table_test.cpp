// The service-visible table of the application follows the layout rule on the sheets present:
// every tunable writable in the first group with the flags of its kind, the listed plain values
// there too, the block outputs forced through the output-touch routine, the rest read only, the
// lists' change counters among their blocks' fields, and the closing entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/service_rule.h"

namespace {

// The plain values of the first group with their number of entries, and the closing entries.
const std::map<std::string, int> kFirstPlain = {
    {"CNFG_ACT.ACT_FORCE_RATE.SAMP_TUNE", 2},
    {"CNFG_DRIVER.DRIVER_DMDS.OUT_4", 1},
    {"MPU.TURB_SPD.A_NAME", 29},
};
const std::vector<std::string> kClosing = {"ALARMS.LED_TEST.IN_1", "ALARMS.LED_TEST.OUT_1", "SHUTDOWNS.LED_TEST.IN_1",
                                           "SHUTDOWNS.LED_TEST.OUT_1"};

TEST(ApplicationServiceTable, EveryTunableIsWritableWithTheFlagsOfItsKind) {
  const std::array<int, 8> counts = support::checkServiceRule(kFirstPlain, kClosing);
  std::printf("service entries by flags: 4 plain %d, 5 sampled %d, 1 side effect %d, 3 outputs %d, 6 read only %d\n",
              counts[4], counts[5], counts[1], counts[3], counts[6]);
  EXPECT_GT(counts[4], 0);
  EXPECT_GT(counts[3], 0);
  EXPECT_EQ(counts[0] + counts[2] + counts[7], 0);
  // Each real sampled tunable once, and the integer ones beside them.
  EXPECT_GT(counts[5], num_samp_tunes);
}

// Where the named entries stand: a repeated name of the first group always yields the same
// element, each list's counter follows its LATCH_AE output, and the lamp tests close the table.
TEST(ApplicationServiceTable, RepeatsCountersAndClosingEntriesStandWhereTheToolLooksForThem) {
  const int end = numHmiData - 1;
  auto indexesOf = [end](const std::string& name) {
    std::vector<int> at;
    for (int i = 0; i < end; ++i)
      if (name == HmiDataName[i]) at.push_back(i);
    return at;
  };
  struct Case {
    const char* name;
    int firstGroup;  // entries before the variables follow in table order
    int all;         // entries in the whole table
  };
  const Case cases[] = {
      {"MPU.TURB_SPD.A_NAME", 29, 30},
      {"CNFG_ACT.ACT_FORCE_RATE.SAMP_TUNE", 2, 3},
      {"CNFG_DRIVER.DRIVER_DMDS.OUT_4", 1, 2},
      {"ALARMS.LED_TEST.IN_1", 1, 2},     // a tunable: the first group and the close
      {"ALARMS.LED_TEST.OUT_1", 0, 2},    // an output: its place and the close
      {"SHUTDOWNS.LED_TEST.OUT_1", 0, 2},
  };
  // The first group: every tunable of the diagram (the system information has no rate group) and
  // the listed plain entries.
  int firstGroupEnd = 0;
  for (const auto& [name, times] : kFirstPlain) firstGroupEnd += times;
  for (int r = 1; _dbug_var[r].type != 0; ++r)
    firstGroupEnd += _dbug_var[r].kind != kKindPlain && _dbug_var[r].rateGroup[0] != '\0' ? 1 : 0;
  for (const Case& c : cases) {
    const std::vector<int> at = indexesOf(c.name);
    ASSERT_EQ(static_cast<int>(at.size()), c.all) << c.name;
    int inFirst = 0;
    for (int i : at) {
      inFirst += i < firstGroupEnd ? 1 : 0;
      EXPECT_EQ(HmiDataVals[i].value, HmiDataVals[at[0]].value) << c.name << " entry " << i;
    }
    EXPECT_EQ(inFirst, c.firstGroup) << c.name;
  }
  int counters = 0;
  for (int i = 1; i < end; ++i) {
    const std::string name = HmiDataName[i];
    if (!name.ends_with(".STATE_CNT")) continue;
    ++counters;
    EXPECT_EQ(name.substr(0, name.size() - 9) + "LATCH_AE", HmiDataName[i - 1]) << name;
  }
  EXPECT_EQ(counters, 16);
  for (std::size_t k = 0; k < kClosing.size(); ++k) EXPECT_EQ(HmiDataName[end - 4 + static_cast<int>(k)], kClosing[k]);
  EXPECT_STREQ(HmiDataName[end], "");
  EXPECT_EQ(HmiDataVals[end].readLevel, -1);
  EXPECT_EQ(HmiDataVals[end].writeLevel, -1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HmiDataVals[end].value), ~std::uintptr_t{0});
}

}  // namespace
