// The example unit with its power-up override set short, applied with the service tool as a
// configuration tool does it: the unit then comes up at standstill with the power-up trip first and
// alone, not a false overspeed, nor a false position alarm of the trip-and-throttle valve it does not
// have. The overspeed levels and the valve's position check are worked out in slower groups and
// reach the trip and the alarm a few tenths of a second after the start, however short the override
// is set. Nothing is asked of the unit before its power-up trip: an early request shifts its first
// passes and can hide the false alarm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

TEST(PowerUpOverride, AShortOverrideRestartsAtStandstillWithThePowerUpTripAlone) {
  const std::string state = support::ownTempPath("vornbox_power_up_override");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  const std::string settings = state + ".settings";
  {
    std::ifstream example(EXAMPLE_UNIT);
    std::stringstream all;
    all << example.rdbuf();
    std::ofstream(settings) << all.str() << "\nSHUTDOWNS.PWR_UP_OVRD.DLY_TIME 0.1\n";
  }
  const std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  ASSERT_TRUE(vornboxtest::configured(options, port, settings));
  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  ASSERT_TRUE(tool.until(5.0, [&] { return tool.flag("SHUTDOWNS.ANY_SD.B_NAME"); })) << "the power-up trip";
  ASSERT_NEAR(tool.read("SHUTDOWNS.PWR_UP_OVRD.DLY_TIME"), 0.1, 1e-6);
  tool.until(1.0, [&] { return false; });  // past the override and the slower groups' first results
  EXPECT_EQ(tool.read("SHUTDOWNS.SD_FRSTOUT.A_NAME"), 8.0) << tool.ask("list SHUTDOWNS.ANY");
  for (const char* trip : {"SD_03", "SD_12", "SD_39", "SD_49"})
    EXPECT_EQ(tool.read(std::string("SHUTDOWNS.") + trip + ".B_ALARM"), 0.0) << trip;
  EXPECT_EQ(tool.read("ALARMS.ALM_140.B_ALARM"), 0.0) << "the example unit has no trip-and-throttle valve";
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();

  std::ifstream log(state + "/Applications/ae_eventlog.csv");
  std::stringstream events;
  events << log.rdbuf();
  EXPECT_NE(events.str().find("TRIP_008 Power Up Trip"), std::string::npos) << events.str();
  EXPECT_EQ(events.str().find("TRIP_003"), std::string::npos) << events.str();
  EXPECT_EQ(events.str().find("TRIP_039"), std::string::npos) << events.str();
  EXPECT_EQ(events.str().find("ALM_140"), std::string::npos) << events.str();
  std::filesystem::remove_all(state);
  std::filesystem::remove(settings);
}

}  // namespace
