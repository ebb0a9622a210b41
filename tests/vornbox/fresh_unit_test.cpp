// A fresh unit brought up as a user does it, through the service tool alone: vornbox on the
// simulated turbine in virtual time, the commissioned example applied, the controller restarted,
// then a start from standstill to minimum governor, a hold, a raise and a trip, with no slip of any
// rate group. Virtual time runs no faster than the wall clock while the tool is connected, so the
// controller's times are read from the controller (`_CONTROL_TIME`), never from the host. With
// FRESH_UNIT_REAL_TIME=1 in its environment the same runs in real time (bench/fresh_unit_real_time.sh);
// that depends on the host keeping up, so it is a benchmark, never part of the test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "image/accounts.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::kPassword;
using vornboxtest::Program;
using vornboxtest::Tool;

struct FreshUnit : ::testing::Test {
  std::string state = support::ownTempPath("vornbox_fresh_unit");
  int port = vornboxtest::freePort();
  std::string accounts = state + "/accounts";

  void SetUp() override {
    std::filesystem::remove_all(state);
    std::filesystem::create_directories(state);
    std::ofstream(accounts) << vx::accountLine("service", 11, kPassword, vx::AccountCost::Least) << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(state); }

  static bool realTime() {
    const char* v = std::getenv("FRESH_UNIT_REAL_TIME");
    return v != nullptr && std::string(v) == "1";
  }
  std::vector<std::string> options() const {
    std::vector<std::string> o = {"--sim-turbine", "--app-dir", state + "/Applications", "--port-map",
                                  "666=" + std::to_string(port) + ",502=" + std::to_string(port + 1), "--accounts",
                                  accounts};
    if (!realTime()) o.push_back("--virtual-time");
    return o;
  }
  // The slips of the five rate groups on the latest status line, "" before the first.
  static std::string slips(const std::string& console) {
    static const std::regex line("slips ([0-9]+/[0-9]+/[0-9]+/[0-9]+/[0-9]+)");
    std::string last;
    for (std::sregex_iterator it(console.begin(), console.end(), line), end; it != end; ++it) last = (*it)[1];
    return last;
  }
  bool serving() { return vornboxtest::serving(port); }
  support::CommandRun apply(const std::string& file) { return vornboxtest::apply(port, file); }
};

TEST_F(FreshUnit, TheCommissionedExampleRunsTheTurbineThroughTheServiceToolAlone) {
  ASSERT_GT(port, 0);
  {
    Program vornbox(options());
    ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
    ASSERT_TRUE(serving()) << vornbox.out();
    const support::CommandRun applied = apply(EXAMPLE_UNIT);
    ASSERT_EQ(applied.status, 0) << applied.out;
    EXPECT_NE(applied.out.find("settings written and saved"), std::string::npos) << applied.out;
    // Leaving configuration mode asks the platform for a restart of the application.
    ASSERT_TRUE(vornbox.waitFor("the application asked to be restarted")) << vornbox.out();
    const std::size_t mark = vornbox.out().find("the application asked to be restarted");
    EXPECT_TRUE(vornbox.waitFor("Application is running", mark)) << vornbox.out();
    EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  }

  Program vornbox(options());
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(serving()) << vornbox.out();
  Tool tool(port);

  // The stored settings came back, and no configuration check has anything to report.
  EXPECT_EQ(tool.read("CNFG_SETPT.MIN_GOV.A_NAME"), 3000.0);
  EXPECT_EQ(tool.read("CNFG_SETPT.RATED.A_NAME"), 3600.0);
  ASSERT_TRUE(tool.until(5.0, [&] { return tool.flag("SHUTDOWNS.ANY_SD.B_NAME"); })) << "the power-up trip";
  ASSERT_TRUE(tool.until(5.0, [&] { return !tool.flag("RESET.PWR_UP_RST.ONE_SHOT"); }));
  EXPECT_EQ(tool.read("CNFG_LATCH.ANY.LATCH_AE"), 0.0) << tool.ask("list CNFG_LATCH.ANY");
  for (const int entry : {58, 79, 93, 95, 96, 97, 98, 99, 100, 101, 103})
    EXPECT_EQ(tool.read("CNFG_LATCH.ANY.SEL_" + std::to_string(entry)), 0.0) << "entry " << entry;

  // The operator's reset clears the power-up trip; the start permissives come.
  tool.write("RESET.DEBUG_RST.TRIGGER", "1");
  EXPECT_TRUE(tool.until(2.0, [&] { return !tool.flag("SHUTDOWNS.ANY_SD.B_NAME"); })) << tool.ask("list SHUTDOWNS.ANY");
  tool.write("RESET.DEBUG_RST.TRIGGER", "0");
  ASSERT_TRUE(tool.until(10.0, [&] {
    return tool.flag("SPDC.A00_STEP.SFC_STEP") && !tool.flag("START.STRT_IH.LATCH1") &&
           !tool.flag("START.STRT_PRM_D.DELAY");
  }));

  // A start: from standstill straight to minimum governor, where the speed settles and holds
  // within the deadband (the controller acts once the speed has left it, so the speed may stand at
  // its edge by a step of the probe's reading).
  EXPECT_LT(tool.read("MPU.TURB_SPD.A_NAME"), 1.0) << "standstill";
  const double started = tool.seconds();
  tool.write("START.START.IN_3", "1");
  EXPECT_TRUE(tool.until(2.0, [&] { return tool.flag("START.RUN_CMD.LATCH_R"); }));
  tool.write("START.START.IN_3", "0");
  ASSERT_TRUE(tool.until(60.0, [&] { return tool.flag("SPDC.A08_STEP.SFC_STEP"); }))
      << tool.read("MPU.TURB_SPD.A_NAME") << " rpm";
  const double atMinimumGovernor = tool.seconds();
  EXPECT_EQ(tool.read("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), 3000.0);
  constexpr double kBand = 5.0 + 0.5;
  auto offset = [&] { return std::fabs(tool.read("MPU.TURB_SPD.A_NAME") - 3000.0); };
  ASSERT_TRUE(tool.until(10.0, [&] { return offset() <= 5.0; }));
  const double from = tool.seconds();
  int samples = 0;
  double widest = 0.0;
  for (double now = from; now < from + 20.0 && !tool.failed; now = tool.seconds(), ++samples) {
    widest = std::max(widest, offset());
    ASSERT_LE(widest, kBand) << "after " << now - from << " s of the hold";
  }
  EXPECT_GT(samples, 20);
  EXPECT_EQ(tool.read("SHUTDOWNS.ANY_SD.B_NAME"), 0.0);

  // A raise of 5 s lifts the reference and the turbine follows it.
  tool.ask("write IFACE_IN_SPEED.RSE_LWR.IN_1 1\npause 5\nwrite IFACE_IN_SPEED.RSE_LWR.IN_1 0");
  const double raised = tool.read("IFACE_OUT_SPEED.SPEED_REF.A_NAME");
  EXPECT_GT(raised, 3020.0);
  EXPECT_TRUE(tool.until(10.0, [&] { return tool.read("MPU.TURB_SPD.A_NAME") > raised - 5.0; }));

  // The tunable trip: the shutdown takes the HP demand to 0 and the turbine coasts down.
  tool.write("SHUTDOWNS.TUNABLE_TRIP.IN", "1");
  EXPECT_TRUE(tool.until(1.0, [&] { return tool.flag("SHUTDOWNS.ANY_SD.B_NAME"); }));
  EXPECT_EQ(tool.read("IFACE_OUT_VLV.HP_DMD.A_NAME"), 0.0);
  const double tripped = tool.read("MPU.TURB_SPD.A_NAME");
  EXPECT_TRUE(tool.until(10.0, [&] { return tool.read("MPU.TURB_SPD.A_NAME") < tripped - 100.0; }));
  tool.write("SHUTDOWNS.TUNABLE_TRIP.IN", "0");
  EXPECT_FALSE(tool.failed) << tool.console();
  const double ran = tool.seconds() - started;
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  const std::string slipped = slips(vornbox.out());
  EXPECT_EQ(slipped, "0/0/0/0/0") << "slips of the 10 .. 160 ms groups";
  if (realTime())
    std::cout << "fresh unit in real time: " << ran << " s from the start command, minimum governor after "
              << atMinimumGovernor - started << " s, largest offset in the 20 s hold " << widest
              << " rpm, slips " << slipped << "\n";
}

}  // namespace
