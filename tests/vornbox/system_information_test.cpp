// The platform's system-information words as a user sees them: vornbox in virtual time and the
// service tool reading sheet _MASTER by full name while the unit enters and leaves configuration
// mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

std::string info(const char* field) { return std::string("_MASTER._SYS_INFO.") + field; }

struct SystemInformationWords : ::testing::Test {
  std::string state = support::ownTempPath("vornbox_system_information");
  int port = vornboxtest::freePort();
  void TearDown() override { std::filesystem::remove_all(state); }
};

TEST_F(SystemInformationWords, TheServiceToolSeesTheMasterClocksWordsByFullName) {
  ASSERT_GT(port, 0);
  const std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  {
    Tool tool(port);
    // The exchange's constants, and the I/O released.
    EXPECT_EQ(tool.read(info("TUNELOG_ON")), 1.0);
    EXPECT_EQ(tool.read(info("A_STEP_EN")), 0.0);
    EXPECT_EQ(tool.read(info("C_PWD")), 0.0);
    EXPECT_EQ(tool.read(info("FAULT")), 0.0);
    // The total load is the sum of the groups' loads, and the main sheet takes a controller whose
    // total reads 0 for a network simulation. What the groups measure in virtual time follows the
    // host's pacing of it, so only the relation is fixed; the reads are taken again until they
    // all fall in one load interval.
    const auto sumAndTotal = [&] {
      double sum = 0.0;
      for (const char* g : {"RG10_LOAD", "RG20_LOAD", "RG40_LOAD", "RG80_LOAD", "RG160_LOAD", "RG5_LOAD"})
        sum += tool.read(info(g));
      const double total = tool.read(info("M_TOT_LOAD"));
      return sum == total && tool.flag("MASTER.NETSIM.EQ") == (total == 0.0);
    };
    EXPECT_TRUE(tool.until(10.0, sumAndTotal));

    // At rest no save is running. The busy word's pulse during a save lasts a few hundred ms of
    // controller time, shorter than a read can be guaranteed to take while the host paces virtual
    // time for the tool, so the save itself is shown in virtual time on the board.
    EXPECT_EQ(tool.read(info("EE_BUSY")), 0.0);

    // Entering configuration mode locks the I/O after the request's delay: the platform's lock
    // comes back as C_PWD, and the main sheet follows it.
    tool.write("MASTER.COMMANDS.IN_2", "1");
    EXPECT_TRUE(tool.until(5.0, [&] { return tool.flag(info("C_PWD")); }));
    EXPECT_TRUE(tool.until(0.5, [&] { return tool.flag("MASTER.IO_LOCK.B_NAME"); }));
    const std::size_t mark = vornbox.length();
    // Leaving it releases the request; the lock ends with the restart the application asks for.
    tool.write("MASTER.COMMANDS.IN_3", "1");
    ASSERT_TRUE(vornbox.waitFor("the application asked to be restarted", mark)) << vornbox.out();
    ASSERT_TRUE(vornbox.waitFor("Application is running", vornbox.out().find("asked to be restarted", mark)))
        << vornbox.out();
    EXPECT_FALSE(tool.failed) << tool.console();
  }
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  EXPECT_EQ(tool.read(info("C_PWD")), 0.0);
  EXPECT_EQ(tool.read("MASTER.IO_LOCK.B_NAME"), 0.0);
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
}

}  // namespace
