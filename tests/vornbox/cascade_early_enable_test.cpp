// A mechanical drive's cascade enabled at minimum governor soon after the application started, as
// an operator does it on a fresh unit: vornbox on the simulated turbine in virtual time, the
// settings applied with the service tool, then a start and the enable. The cascade's speed range
// is worked out in a slower group than its PID, so for the first passes after the start of the
// application the PID's feedback is not yet known; the cascade has to act on its enable all the
// same, not stay at its low limit for minutes while it shows as enabled. Virtual time runs no
// faster than the wall clock while the tool is connected: the waits are bounded by the
// controller's own time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

// The commissioned example turned into a mechanical drive: no generator, the cascade on analog
// input 1 (0 .. 100 %, set point 50 %), its speed range minimum to maximum governor. Minimum
// governor stands lower than the example's, so that the run-up is short.
const char kMechanicalDrive[] =
    "CNFG_SETPT.QT_MIN_GOV      1500\n"
    "CNFG_SETPT.QT_RATED        3600\n"
    "CNFG_SETPT.QT_MAX_GOV      3780\n"
    "CNFG_SETPT.QT_OSPD_TRIP    3960\n"
    "CNFG_SETPT.QT_OST_LIMIT    4100\n"
    "CNFG_SPEED.SPD1_TEETH.IN   60\n"
    "CNFG_SPEED.SPD1_GEAR.IN    1\n"
    "CNFG_SPEED.SPD1_MAXSPD.IN  5000\n"
    "CNFG_SPEED.SPD1_LOW_SP.IN  250\n"
    "CNFG_SPEED.SPD2_TEETH.IN   60\n"
    "CNFG_SPEED.SPD2_GEAR.IN    1\n"
    "CNFG_SPEED.SPD2_MAXSPD.IN  5000\n"
    "CNFG_SPEED.SPD2_LOW_SP.IN  250\n"
    "CNFG_START.QT_MAN_START       0\n"
    "CNFG_START.QT_AUTO_START      1\n"
    "CNFG_START.QT_SEMIAUTO_START  0\n"
    "CNFG_START.QT_NO_START_SEQ    0\n"
    "CNFG_START.RATE_MIN_SPD.IN    100\n"
    "CNFG_DRIVER.QT_HP_ACT_TYPE     2\n"
    "CNFG_DRIVER.QT_HP_A_DRIVE_SEL  2\n"
    "IFACE_IN_SPEED.ONLINE_DB.IN   5\n"
    "CNFG_OPERATE.QT_USE_GEN 0\n"
    "CNFG_CASC.CONFIG_B.IN_1 1\n"
    "CNFG_CASC.QT_INPUT 1\n"
    "CNFG_AI.AI_01.QT_AI_FUNCT 6\n"
    "CNFG_AI.AI_01.QT_AI_LOW 0\n"
    "CNFG_AI.AI_01.QT_AI_HI 100\n"
    "CNFG_CASC.CONFIG_A.IN_1 0\n"
    "CNFG_CASC.CONFIG_A.IN_2 100\n"
    "CNFG_CASC.CONFIG_A.IN_3 50\n"
    "CNFG_CASC.CONFIG_A.IN_4 1500\n"
    "CNFG_CASC.CONFIG_A.IN_5 3780\n";

TEST(CascadeEarlyEnable, ActsAtOnceWhenEnabledAtMinimumGovernorSoonAfterTheStart) {
  const std::string state = support::ownTempPath("vornbox_cascade_early");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  const std::string settings = state + ".settings";
  std::ofstream(settings) << kMechanicalDrive;

  // The settings applied as a configuration tool applies them; leaving configuration mode
  // restarts the application with them, and the test goes on in that run.
  Program vornbox(vornboxtest::simTurbineUnit(state, port));
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  const support::CommandRun applied = vornboxtest::apply(port, settings);
  ASSERT_EQ(applied.status, 0) << applied.out;
  ASSERT_TRUE(vornbox.waitFor("the application asked to be restarted")) << vornbox.out();
  const std::size_t mark = vornbox.out().find("the application asked to be restarted");
  ASSERT_TRUE(vornbox.waitFor("Application is running", mark)) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  const double restarted = tool.seconds();

  // Reset, start from standstill to minimum governor.
  tool.write("RESET.DEBUG_RST.TRIGGER", "1");
  ASSERT_TRUE(tool.until(5.0, [&] { return !tool.flag("SHUTDOWNS.ANY_SD.B_NAME"); })) << tool.ask("list SHUTDOWNS.ANY");
  tool.write("RESET.DEBUG_RST.TRIGGER", "0");
  ASSERT_TRUE(tool.until(10.0, [&] {
    return tool.flag("SPDC.A00_STEP.SFC_STEP") && !tool.flag("START.STRT_IH.LATCH1") &&
           !tool.flag("START.STRT_PRM_D.DELAY");
  }));
  tool.write("START.START.IN_3", "1");
  ASSERT_TRUE(tool.until(2.0, [&] { return tool.flag("START.RUN_CMD.LATCH_R"); }));
  tool.write("START.START.IN_3", "0");
  ASSERT_TRUE(tool.until(60.0, [&] { return tool.flag("SPDC.A08_STEP.SFC_STEP"); }))
      << tool.read("MPU.TURB_SPD.A_NAME") << " rpm";
  EXPECT_EQ(tool.read("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), 1500.0);

  // The cascade enabled: it shows so, its PID leaves 0 within a pass or two and the speed
  // reference leaves minimum governor.
  tool.write("CASC_ENBL.OR_ENABLE.IN_5", "1");
  ASSERT_TRUE(tool.until(2.0, [&] { return tool.flag("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME"); }));
  tool.write("CASC_ENBL.OR_ENABLE.IN_5", "0");
  const double enabled = tool.seconds();
  EXPECT_TRUE(tool.until(2.0, [&] { return tool.read("CASC_CTRL.CASC_PID.PID_2") > 0.0; }))
      << "enabled " << enabled - restarted << " s after the application started; PID "
      << tool.read("CASC_CTRL.CASC_PID.PID_2");
  EXPECT_TRUE(tool.until(5.0, [&] { return tool.read("IFACE_OUT_SPEED.SPEED_REF.A_NAME") > 1500.0; }));
  EXPECT_TRUE(tool.flag("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME"));
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(state);
  std::filesystem::remove(settings);
}

}  // namespace
