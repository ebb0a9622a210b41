// The chassis status on the emulated board: its task publishes the board temperature, the supply
// rails and the identity of the control and of the image, and drives the panel's alarm LED and,
// once asked, the CPU LEDs.
#include <optional>
#include <string>

#include "image/chassiscalls.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

const std::string kChassis = "VORNTARN_IO.CHASS_STATUS.";

// The task starts 1 s after the start barrier and then runs every 250 ms.
void cycles(BoardRig& rig, int n) { rig.passes(kR20, 13 * n); }

BoardRig* booting = nullptr;

TEST(ChassisStatus, TheTaskPublishesTemperatureRailsAndIdentity) {
  BoardRig rig;
  vx::board::setChassisIdentity({.controlSn = "12-345",
                                 .cpuSn = "7001",
                                 .controlPn = "84021",
                                 .model = "VORNTARN 5009XT",
                                 .controlRev = "C",
                                 .footprintPn = 5418,
                                 .footprintRev = "B2"});
  vx::board::setBoardTemperature(41.5f);
  for (int n = 0; n < 8; ++n) vx::board::setSupplyCode(n, 4095);
  rig.passes(kR20, 40);
  EXPECT_FLOAT_EQ(rig.getReal(kChassis + "CELSIUS"), 0.0f) << "nothing before the task's first second";
  cycles(rig, 2);

  EXPECT_FLOAT_EQ(rig.getReal(kChassis + "CELSIUS"), 41.5f);
  EXPECT_EQ(rig.getInt(kChassis + "CONTROL_SN"), 12345) << "the '-' is skipped";
  EXPECT_EQ(rig.getInt(kChassis + "CPU_SN"), 7001);
  EXPECT_EQ(rig.getInt(kChassis + "CONTROL_PN"), 84021);
  EXPECT_EQ(rig.getInt(kChassis + "FOOTPRINT_PN"), 5418);
  EXPECT_EQ(rig.app().getText(kChassis + "PRODUCT_MODEL"), "VORNTARN 5009XT");
  EXPECT_EQ(rig.app().getText(kChassis + "CONTROL_REV"), "C");
  EXPECT_EQ(rig.app().getText(kChassis + "FOOTPRINT_REV"), "B2");
  EXPECT_FLOAT_EQ(rig.getReal(kChassis + "PS_1_2V"), 2.5f);
  EXPECT_NEAR(rig.getReal(kChassis + "PS_24V"), 10.979f * 2.5f, 1e-3f);

  // A failed temperature reading keeps the last value; a failed supply monitor is decoded all the
  // same, so a dead monitor shows as wrong rails (this board leaves the command 0x8730 of rail 1's
  // read in the word), not as healthy ones.
  vx::board::setBoardTemperature(99.0f, false);
  vx::board::setSupplyMonitorFault(true);
  cycles(rig, 2);
  EXPECT_FLOAT_EQ(rig.getReal(kChassis + "CELSIUS"), 41.5f);
  EXPECT_FLOAT_EQ(rig.getReal(kChassis + "PS_1_2V"), 0x730 / 4095.0f * 2.5f);
}

TEST(ChassisStatus, TheTaskDrivesTheAlarmLedAndTakesTheCpuLedsOnlyWhenAsked) {
  BoardRig rig;
  // The display still booting: its blink holds the LED's request, whatever the display sheet
  // would compute.
  booting = &rig;
  rig.app().setPieceHook([](int group, int) {
    if (group == kR160) booting->setBool("IFACE_MODE.BLINK_ALMLED.AND", true);
  });
  cycles(rig, 6);
  EXPECT_TRUE(vx::board::expanderLedLit(8));

  rig.setBool(kChassis + "CPU_GREEN_LED", true);
  cycles(rig, 2);
  EXPECT_EQ(vx::board::runLed(), 1);
  EXPECT_EQ(vx::board::faultLed(), 0) << "taken over: the red LED switched off";
  rig.setBool(kChassis + "CPU_RED_LED", true);
  cycles(rig, 2);
  EXPECT_EQ(vx::board::faultLed(), 1);
  EXPECT_EQ(vx::board::runLed(), 1);
}

// The product-model check of a unit in service (its load measured, so not a network simulation):
// the default board answers as a real unit of this application, and any other model is stored
// once the power-up pulse has ended, with its entry in the configuration-error list.
TEST(ChassisStatus, AfterAStartOnlyAnotherProductModelLatchesTheModelCheck) {
  struct Case {
    std::optional<std::string> model;  // none: the board's own
    bool latched;
  } cases[] = {{std::nullopt, false}, {"VORNTARN", true}, {"RERIZO ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model.value_or("the default board"));
    BoardRig rig;
    if (c.model) {
      vx::board::ChassisIdentity identity;
      identity.model = *c.model;
      vx::board::setChassisIdentity(identity);
    }
    rig.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 24);
    EXPECT_GE(rig.passesUntil(kR160, 40, [&] { return rig.getBool("RMT_LOCAL.PWRUP_OS.ONE_SHOT"); }), 0);
    EXPECT_GE(rig.passesUntil(kR160, 40, [&] { return !rig.getBool("RMT_LOCAL.PWRUP_OS.ONE_SHOT"); }), 0);
    rig.passes(kR160, 10);
    EXPECT_EQ(rig.app().getText(kChassis + "PRODUCT_MODEL"), c.model.value_or("RERIZO"));
    EXPECT_EQ(rig.getBool("CNFG_LATCH.XT_HW_CHECK.B_ACTION"), c.latched);
    EXPECT_EQ(rig.getBool("CNFG_LATCH.ANY.SEL_58"), c.latched);
  }
}

}  // namespace
