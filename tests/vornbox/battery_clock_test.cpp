// The board's battery-backed clock as a user meets it: a clock set through the service tool is
// still running at the next start of the unit on the same folder, and a damaged clock file leaves
// the unit at the platform's default time with a line saying so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/command.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

const std::string kRtc = "VORNTARN_IO.RTC.";

double hostSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The unit runs in real time, so that its clock and the host's run at one rate between the reads
// and across the stop: how long the host takes only widens the window the clock must fall in.
struct BatteryClock : ::testing::Test {
  std::string state = support::ownTempPath("vornbox_battery_clock");
  int port = vornboxtest::freePort();
  std::vector<std::string> options() {
    std::vector<std::string> o = vornboxtest::simTurbineUnit(state, port);
    std::erase(o, "--sim-turbine");
    std::erase(o, "--virtual-time");
    o.push_back("--quiet");
    return o;
  }
  void TearDown() override { std::filesystem::remove_all(state); }
};

TEST_F(BatteryClock, AClockSetThroughTheServiceToolRunsOnWhileTheUnitIsOff) {
  ASSERT_GT(port, 0);
  std::tm entered{};
  entered.tm_year = 2031 - 1900;
  entered.tm_mon = 5 - 1;
  entered.tm_mday = 20;
  entered.tm_hour = 12;
  const double set = static_cast<double>(timegm(&entered));
  const std::vector<std::string> o = options();
  double before = 0.0;
  {
    Program vornbox(o);
    ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
    ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
    Tool tool(port);
    for (const auto& [field, value] : {std::pair{"YEAR_IN", "31"}, {"MONTH_IN", "5"}, {"DAY_IN", "20"},
                                       {"HOUR_IN", "12"}, {"MIN_IN", "0"}, {"SEC_IN", "0"}})
      tool.write(kRtc + field, value);
    before = hostSeconds();
    tool.write(kRtc + "RST", "1");
    ASSERT_TRUE(tool.until(5.0, [&] { return tool.read(kRtc + "TOD") >= set; })) << tool.console();
    // The housekeeping task copies the clock into the battery clock within its 400 ms round.
    EXPECT_TRUE(tool.until(5.0, [&] { return std::filesystem::exists(state + "/battery.clock"); }));
    tool.write(kRtc + "RST", "0");
    EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  }
  Program vornbox(o);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  const double shown = tool.read(kRtc + "TOD");
  const double after = hostSeconds();
  EXPECT_GE(shown, set) << tool.console();
  // The unit counts its running time on the host's monotonic clock, the test on its time of day:
  // a second allows for the two running at slightly different rates.
  EXPECT_LE(shown, set + (after - before) + 1.0);
}

TEST(BatteryClockFile, ADamagedFileIsIgnoredWithALineAndTheUnitStartsAtTheDefaultTime) {
  constexpr std::time_t kIn2021 = 1'609'459'200;  // the default is 2020-01-01
  const std::string folder = support::ownTempPath("vornbox_battery_clock_file");
  const std::string file = folder + "/battery.clock";
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"cut short", "1937000000 1765000000"},
      {"not numbers", "tomorrow at noon\n"},
      {"past the controller's seconds", "4294967296 1765000000000000000\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(file) << c.text;
    const std::string run =
        "'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" + folder + "/Applications'";
    const support::CommandRun r = support::runCommand(run + " 2>&1 </dev/null");
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("vornbox: battery clock " + file + " does not hold a clock; ignored\n"), std::string::npos)
        << c.what << "\n" << r.out;
    // The unit's disk stamps its writes with the unit's clock.
    int stamped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Applications")) {
      struct stat st {};
      if (!entry.is_regular_file() || ::stat(entry.path().c_str(), &st) != 0) continue;
      ++stamped;
      EXPECT_LT(st.st_mtime, kIn2021) << c.what << ": " << entry.path();
    }
    EXPECT_GT(stamped, 0) << c.what;
  }
}

}  // namespace
