// The board's battery-backed clock: the file read at a host time and written through a temporary
// file, a unit booting at the stored time plus the host time passed since, a clock set through the
// service tool reaching the file, and a damaged file leaving the unit at the platform's default
// time with a line saying so. The units run in virtual time; the host's time only bounds a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"
#include "vornbox/battery_clock.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

constexpr std::int64_t kNs = 1'000'000'000;
constexpr std::int64_t kSet = 1'937'044'800;  // 2031-05-20 12:00:00 UTC
constexpr std::int64_t kHost = 1'765'000'000 * kNs;
const std::string kRtc = "VORNTARN_IO.RTC.";

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The unit's disk stamps its writes with the unit's clock: the stamps of the files a run made.
std::vector<std::time_t> stamps(const std::string& folder) {
  std::vector<std::time_t> seen;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0) seen.push_back(st.st_mtime);
  }
  return seen;
}

std::string vornboxRun(const std::string& folder) {
  return "'" VORNBOX_BIN "' --virtual-time --run-for 1 --quiet --app-dir '" + folder + "/Applications' 2>&1 </dev/null";
}

TEST(BatteryClockFile, ReadsTheStoredTimePlusTheWholeHostSecondsPassedSince) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_read");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/battery.clock";
  const std::string stored = std::to_string(kSet) + " " + std::to_string(kHost) + "\n";
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* what;
    std::string text;
    std::int64_t hostNow;
    std::optional<std::int64_t> shown;
  } cases[] = {
      {"five seconds on", stored, kHost + 5 * kNs, kSet + 5},
      {"a second not yet whole", stored, kHost + 5 * kNs + kNs - 1, kSet + 5},
      {"read at once", stored, kHost, kSet},
      {"host clock set back", stored, kHost - 3600 * kNs, kSet},
      {"host clock before 1970, latest host time stored", std::to_string(kSet) + " " + std::to_string(kMost) + "\n",
       kLeast, kSet},
      {"run past the latest time", "4294967290 0\n", kMost, kBatteryClockLatest},
      {"at the latest time", "4294967295 " + std::to_string(kHost) + "\n", kHost + 5 * kNs, kBatteryClockLatest},
      {"cut short", std::to_string(kSet) + " " + std::to_string(kHost), kHost, std::nullopt},
      {"not numbers", "tomorrow at noon\n", kHost, std::nullopt},
      {"past the controller's seconds", "4294967296 " + std::to_string(kHost) + "\n", kHost, std::nullopt},
      {"before 1970", "-5 " + std::to_string(kHost) + "\n", kHost, std::nullopt},
      {"a sign", "+5 " + std::to_string(kHost) + "\n", kHost, std::nullopt},
      {"host time not a number", std::to_string(kSet) + " now\n", kHost, std::nullopt},
      {"host time past the host's count", std::to_string(kSet) + " 9223372036854775808\n", kHost, std::nullopt},
      {"two lines", stored + stored, kHost, std::nullopt},
      {"a space at the end", std::to_string(kSet) + " " + std::to_string(kHost) + " \n", kHost, std::nullopt},
      {"a long line", std::string(100, '1') + "\n", kHost, std::nullopt},
      {"empty", "", kHost, std::nullopt},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    std::string complaint = "left over";
    EXPECT_EQ(batteryClockAt(file, c.hostNow, complaint), c.shown) << c.what;
    EXPECT_EQ(complaint, c.shown ? "" : "does not hold a clock") << c.what;
  }
  std::filesystem::remove(file);
  std::string complaint = "left over";
  EXPECT_EQ(batteryClockAt(file, kHost, complaint), std::nullopt);
  EXPECT_EQ(complaint, "") << "a unit without the file says nothing of it";
}

TEST(BatteryClockFile, AWriteReadsBackAndARefusedOrFailedOneLeavesThePreviousFileAndNoOther) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_write");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/battery.clock";
  ASSERT_TRUE(setBatteryClock(file, kSet, kHost));
  const std::string written = contents(file);
  EXPECT_EQ(written, std::to_string(kSet) + " " + std::to_string(kHost) + "\n");
  std::string complaint;
  EXPECT_EQ(batteryClockAt(file, kHost + 5 * kNs, complaint), kSet + 5) << complaint;
  ASSERT_TRUE(setBatteryClock(file, kBatteryClockLatest, 0));
  EXPECT_EQ(batteryClockAt(file, 0, complaint), kBatteryClockLatest) << complaint;
  ASSERT_TRUE(setBatteryClock(file, kSet, kHost));

  // A clock the file cannot hold, or the reader could not read back, is never written.
  const struct {
    const char* what;
    std::int64_t seconds, hostNow;
  } refused[] = {
      {"past 2106", kBatteryClockLatest + 1, kHost},
      {"a time that could not be converted", -1, kHost},
      {"a host clock before 1970", kSet, -1},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(setBatteryClock(file, r.seconds, r.hostNow)) << r.what;
    EXPECT_EQ(contents(file), written) << r.what;
  }
  // A folder where the file belongs makes the rename fail.
  std::filesystem::create_directories(folder + "/taken.clock/inside");
  EXPECT_FALSE(setBatteryClock(folder + "/taken.clock", kSet, kHost));
  EXPECT_FALSE(setBatteryClock(folder + "/missing/battery.clock", kSet, kHost));
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"battery.clock", "taken.clock"}));
}

TEST(BatteryClockFile, TwoUnitsSharingTheFolderWriteTheClockSideBySide) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_pair");
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/battery.clock";
  int failed[2] = {0, 0};
  std::vector<std::thread> units;
  for (int unit = 0; unit < 2; ++unit)
    units.emplace_back([&, unit] {
      for (int i = 0; i < 300; ++i) failed[unit] += !setBatteryClock(file, kSet + unit, kHost);
    });
  for (auto& u : units) u.join();
  EXPECT_EQ(failed[0] + failed[1], 0);
  std::string complaint;
  const std::optional<std::int64_t> shown = batteryClockAt(file, kHost, complaint);
  EXPECT_TRUE(shown == kSet || shown == kSet + 1) << complaint;
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"battery.clock"});
}

TEST(BatteryClockFile, AUnitBootsAtTheStoredTimePlusTheHostTimePassedSince) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_boot");
  std::filesystem::create_directories(folder);
  const std::int64_t before = hostTimeOfDayNs();
  // Set an hour ago, the unit off since.
  std::ofstream(folder + "/battery.clock") << kSet << ' ' << before - 3600 * kNs << '\n';
  const support::CommandRun r = support::runCommand(vornboxRun(folder));
  const std::int64_t after = hostTimeOfDayNs();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("battery clock"), std::string::npos) << r.out;
  const std::vector<std::time_t> seen = stamps(folder + "/Applications");
  EXPECT_FALSE(seen.empty());
  // The run itself adds its second of virtual time, and a second for the stamp's rounding.
  for (const std::time_t stamp : seen) {
    EXPECT_GE(stamp, kSet + 3600);
    EXPECT_LE(stamp, kSet + 3600 + (after - before) / kNs + 2);
  }
}

// Seconds since 1970 of an event-log line's stamp ("2031-May-20 12:00:00.125,..."); -1 without one.
std::int64_t stampOf(const std::string& line) {
  std::tm t{};
  const char* end = ::strptime(line.c_str(), "%Y-%b-%d %H:%M:%S", &t);
  return end == nullptr ? -1 : static_cast<std::int64_t>(::timegm(&t));
}

// The log of a boot is stamped from the boot's time, every line of it. (That a latch in a slower
// group's first frame, before any pass of the clock has reached that group, takes the start's
// reading is checked on the application's lists directly: the delivered unit latches nothing
// there.)
TEST(BatteryClockFile, EveryEventABootLogsCarriesTheUnitsTimeFromTheFirstFrames) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_events");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::int64_t before = hostTimeOfDayNs();
  std::ofstream(folder + "/battery.clock") << kSet << ' ' << before << '\n';
  const support::CommandRun r = support::runCommand(vornboxRun(folder));
  const std::int64_t after = hostTimeOfDayNs();
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string log = contents(folder + "/Applications/ae_eventlog.csv");
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const std::int64_t stamp = stampOf(line);
    EXPECT_GE(stamp, kSet) << line;
    EXPECT_LE(stamp, kSet + (after - before) / kNs + 2) << line;
  }
  EXPECT_GT(count, 0);
  std::filesystem::remove_all(folder);
}

// The battery keeps the controller's time across a stop: a run of two minutes in virtual time
// moves the next boot by its two minutes, whatever the host's clock did meanwhile (here it stands
// an hour behind the stored host time, as after a step back, which alone would add nothing).
TEST(BatteryClockFile, TheNextBootFollowsTheControllersTimeAtTheEndOfARun) {
  const std::string folder = support::ownTempPath("vornbox_battery_clock_run");
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/battery.clock") << kSet << ' ' << hostTimeOfDayNs() + 3600 * kNs << '\n';
  const support::CommandRun first = support::runCommand(
      "'" VORNBOX_BIN "' --virtual-time --run-for 120 --quiet --app-dir '" + folder + "/Applications' 2>&1 </dev/null");
  ASSERT_EQ(first.status, 0) << first.out;
  // Only the second run's files are looked at.
  std::filesystem::remove_all(folder + "/Applications");
  const support::CommandRun second = support::runCommand(vornboxRun(folder));
  ASSERT_EQ(second.status, 0) << second.out;
  const std::vector<std::time_t> seen = stamps(folder + "/Applications");
  EXPECT_FALSE(seen.empty());
  for (const std::time_t stamp : seen) EXPECT_GE(stamp, kSet + 120);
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
    const support::CommandRun r = support::runCommand(vornboxRun(folder));
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("vornbox: battery clock " + file + " does not hold a clock; ignored\n"), std::string::npos)
        << c.what << "\n" << r.out;
    const std::vector<std::time_t> seen = stamps(folder + "/Applications");
    EXPECT_FALSE(seen.empty()) << c.what;
    for (const std::time_t stamp : seen) EXPECT_LT(stamp, kIn2021) << c.what;
  }
}

// The stored seconds and host time of a battery clock file; zeros while there is none.
std::pair<std::int64_t, std::int64_t> storedIn(const std::string& file) {
  std::pair<std::int64_t, std::int64_t> stored{0, 0};
  std::istringstream(contents(file)) >> stored.first >> stored.second;
  return stored;
}

TEST(BatteryClockFile, AClockSetThroughTheServiceToolReachesTheFile) {
  const std::string state = support::ownTempPath("vornbox_battery_clock_set");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  options.push_back("--quiet");
  const std::string file = state + "/battery.clock";
  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  for (const auto& [field, value] : {std::pair{"YEAR_IN", "31"}, {"MONTH_IN", "5"}, {"DAY_IN", "20"},
                                     {"HOUR_IN", "12"}, {"MIN_IN", "0"}, {"SEC_IN", "0"}})
    tool.write(kRtc + field, value);
  const std::int64_t hostBefore = hostTimeOfDayNs();
  tool.write(kRtc + "RST", "1");
  // The control time jumps to the setting a pass or two after the write; the wait for the file is
  // then counted from the time as set.
  ASSERT_TRUE(tool.until(5.0, [&] { return tool.seconds() >= static_cast<double>(kSet); })) << tool.console();
  // The housekeeping task copies the clock into the battery clock within its 400 ms round.
  std::pair<std::int64_t, std::int64_t> stored{0, 0};
  ASSERT_TRUE(tool.until(5.0, [&] { return (stored = storedIn(file)).first >= kSet; })) << tool.console();
  const double controlAfter = tool.seconds();
  const std::int64_t hostAfter = hostTimeOfDayNs();
  // The file holds the clock as it ran on from the setting to the write.
  EXPECT_LE(static_cast<double>(stored.first), controlAfter);
  EXPECT_GE(stored.second, hostBefore);
  EXPECT_LE(stored.second, hostAfter);
  tool.write(kRtc + "RST", "0");
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(state);
}

}  // namespace
