// The controller's own plant simulation on the closed loop, entered as a user enters it: the stop
// loop's contact opened (a bench), the unit tripped, the simulator command written by the service
// tool. The simulated loop must not reach the plant: an analog output that drives the HP valve
// stays at its 0 % current while a readout output goes on following the speed; and the
// demonstration, which runs only in simulation, resets nothing once the simulation has ended.
#include <algorithm>
#include <string>

#include "tests/board/closed_loop.h"

namespace {

using namespace board;

constexpr double kOneCount = 1.0 / 568.89;  // mA: the output converter's step
constexpr float kReadoutTop = 5000.0f;      // rpm at 20 mA on the readout output

struct InternalSimulation : ::testing::Test {
  ClosedLoop loop;
  BoardRig& rig = loop.rig;

  bool simulating() { return rig.getBool("SPEED_SIM.ENA_SIM.B_ACTION"); }
  bool tripped() { return rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"); }

  // From the open configuration window to a reset unit in simulation, ready to start.
  void enterSimulation() {
    ASSERT_TRUE(loop.passesUntil(300, [&] { return !loop.windowOpen(); }));
    ASSERT_TRUE(loop.reset());
    loop.passes10(300);
    BoardRig::setContacts(0);  // stop loop open
    ASSERT_TRUE(loop.passesUntil(200, [&] { return tripped(); }));
    rig.write("SPEED_SIM.INTERNAL_SIM.IN_1", true);
    ASSERT_TRUE(loop.passesUntil(100, [&] { return simulating(); }));
  }
  void resetToReady() {
    ASSERT_TRUE(loop.reset()) << "reset in simulation";
    ASSERT_TRUE(loop.passesUntil(1500, [&] {
      return loop.speedStep("A00_STEP") && !rig.getBool("START.STRT_PRM_D.DELAY") && !tripped();
    }));
  }
  int demoStep() {
    for (int s = 1; s <= 5; ++s)
      if (rig.getBool("UNIT_DEMO1.DEMO_STEP" + std::to_string(s) + ".SFC_STEP")) return s;
    return 0;
  }
};

// The HP valve driven by analog output 1, analog output 2 showing the speed on 0 .. 5000 rpm, both
// written in the power-up's configuration window. A simulated start runs the HP demand up while
// the output that would move the real valve stays at 4 mA.
TEST_F(InternalSimulation, AnAnalogOutputDrivingTheHpValveStaysAtItsZeroCurrentWhileAReadoutFollows) {
  ASSERT_TRUE(loop.windowOpen());
  rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_2", 4);  // the HP valve's drive: analog output 1
  rig.writeInt("CNFG_AO.AO_02.FUNCT_C", 2);           // actual shaft speed
  rig.write("CNFG_AO.AO_02.RANGE_HI_C", kReadoutTop);
  enterSimulation();
  ASSERT_TRUE(rig.getBool("CNFG_DRIVER.DRIVER_ENABLES.OUT_4")) << "analog output 1 drives a valve";
  resetToReady();
  ASSERT_TRUE(loop.start());

  float maxDemand = 0, maxSpeed = 0;
  for (int pass = 0; pass < 6000 && simulating(); ++pass) {
    loop.passes10(1);
    maxDemand = std::max(maxDemand, rig.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"));
    maxSpeed = std::max(maxSpeed, rig.getReal("MPU.TURB_SPD.A_NAME"));
    ASSERT_NEAR(BoardRig::analogOutMa(1), 4.0, kOneCount) << "pass " << pass;
  }
  EXPECT_TRUE(simulating());
  EXPECT_GT(maxDemand, 50.0f) << "the simulated loop opened its valve";
  EXPECT_GT(maxSpeed, 1000.0f);
  // The readout's current, driven one frame after the speed it shows.
  const float speed = rig.getReal("AO_MUX.SPEED.A_NAME");
  loop.passes10(1);
  EXPECT_NEAR(BoardRig::analogOutMa(2), speed / kReadoutTop * 16.0f + 4.0f, 2 * kOneCount);
}

// In simulation the demonstration trips the unit and resets it 10 s later, and again in its next
// round; the user then ends the simulation by closing the stop loop 2 s into that trip. The reset
// that was due must not clear the real trip.
TEST_F(InternalSimulation, TheDemonstrationResetsItsTripInSimulationButNothingAfterwards) {
  enterSimulation();
  rig.write("SPEED_SIM.INTERNAL_SIM.IN_3", true);  // demonstration on
  loop.passes10(20);
  ASSERT_TRUE(rig.getBool("UNIT_DEMO1.DEMO_MODE.B_NAME"));
  ASSERT_TRUE(loop.reset());
  ASSERT_TRUE(loop.passesUntil(100 * 300, [&] { return demoStep() == 4; }));
  ASSERT_TRUE(loop.passesUntil(100, [&] { return tripped(); }));
  ASSERT_TRUE(loop.passesUntil(1500, [&] { return demoStep() == 5; })) << "its own reset";
  ASSERT_TRUE(loop.passesUntil(500, [&] { return !tripped(); }));

  ASSERT_TRUE(loop.passesUntil(100 * 300, [&] { return demoStep() == 4; })) << "the next round";
  loop.passes10(200);
  ASSERT_TRUE(tripped());

  BoardRig::setContacts(BoardRig::kInput1);  // stop loop closed: the simulation is over
  ASSERT_TRUE(loop.passesUntil(100, [&] { return !simulating(); }));
  for (int pass = 0; pass < 2000; ++pass) {
    loop.passes10(1);
    ASSERT_FALSE(rig.getBool("RESET.RST_DEMO.B_ACTION")) << "pass " << pass;
    ASSERT_TRUE(tripped()) << "pass " << pass;
  }
}

}  // namespace
