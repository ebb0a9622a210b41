// The steam map's configuration entries on IFACE_IN_RATIO: which entries there are, when an entry
// is taken over, and that a point entered in the configuration window ends in the K values used.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The K values of the initial extraction map once its own S0 is in force.
constexpr float kInForce[6] = {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.000f};

float kValue(AppHarness& app, int n) { return app.getReal("K_VALS.K" + std::to_string(n) + "_ADJ.SAMP_TUNE"); }

TEST(MapConfiguration, ElevenEntriesEachATunableWithItsListOutput) {
  const DbugHdrEntry* sheet = sheetHeader("IFACE_IN_RATIO");
  ASSERT_NE(sheet, nullptr);
  const std::regex entry("CONFIG_A\\.IN_[0-9]+"), list("CONFIG_A\\.LIST_[0-9]+");
  int entries = 0, tunables = 0, lists = 0;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    if (std::regex_match(_dbug_var[r].name, entry)) {
      ++entries;
      tunables += _dbug_var[r].kind != kKindPlain ? 1 : 0;
    }
    lists += std::regex_match(_dbug_var[r].name, list) ? 1 : 0;
  }
  EXPECT_EQ(entries, 11);
  EXPECT_EQ(tunables, 11);
  EXPECT_EQ(lists, 11);
}

// An extraction turbine past its power-up period, with the initial map sampled.
struct MapEntry : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    setTurbineType(app, 1);
    runPasses(app, kR160, 20);
  }
};

// The HP flow of point B (entry 4) moves from 86000 to 90000: taken in the configuration window
// or with online adjustment, held otherwise.
TEST_F(MapEntry, AnEntryIsTakenOnlyInTheWindowOrWithOnlineAdjustment) {
  const struct {
    bool window, online, taken;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const auto& c : cases) {
    app.setReal("IFACE_IN_RATIO.CONFIG_A.IN_4", 90000.0f);
    app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", c.online);
    if (c.window)
      sampleConfiguration(app);
    else
      runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("IFACE_IN_RATIO.HB.A_NAME"), c.taken ? 90000.0f : 86000.0f) << c.window << c.online;
    // Back to the initial map for the next case.
    app.setReal("IFACE_IN_RATIO.CONFIG_A.IN_4", 86000.0f);
    app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", true);
    runPasses(app, kR160, 1);
    app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", false);
  }
}

// Point B's flow raised by 4000 of the 108000 at 100 % raises K2 by 4000/108000 once the window
// has sampled the map; the other K values stay those of the initial map.
TEST_F(MapEntry, APointEnteredInTheWindowReachesTheKValuesUsed) {
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(kValue(app, n), kInForce[n - 1], 6e-5f * std::fabs(kInForce[n - 1]) + 1e-5f);
  app.setReal("IFACE_IN_RATIO.CONFIG_A.IN_4", 90000.0f);
  runPasses(app, kR160, 3);
  EXPECT_NEAR(kValue(app, 2), kInForce[1], 1e-4f) << "outside the window the map holds";

  sampleConfiguration(app);
  float expected[6];
  for (int n = 0; n < 6; ++n) expected[n] = kInForce[n];
  expected[1] += 4000.0f / 108000.0f;
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(kValue(app, n), expected[n - 1], 1e-4f) << "K" << n;
  EXPECT_NEAR(app.getReal("IFACE_OUT_RATIO.K2_SEL.A_NAME"), expected[1], 1e-4f);
}

}  // namespace
