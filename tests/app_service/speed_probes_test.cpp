// The application's speed probes on the simulated board, read and set through the service tool's
// protocol in virtual time: the tooth frequency scaled to rpm and limited, the turbine speed held
// at 0 after the start and limited to the maximum speed, the latch delay, and a broken pickup wire
// found by the probe's supervision task.
#include <memory>
#include <string>

#include "blocks/deviceblocks.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/driverlayer.h"
#include "drivers/OpenWireTest.h"
#include "executive/appmain.h"
#include "executive/layerhooks.h"
#include "image/boardsim.h"
#include "platform/qmosproc.h"
#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace {

using namespace appclock;

constexpr int kTickNs = 5'000'000;

struct SpeedProbes : ::testing::Test {
  // The drivers' block code is registered before the application's blocks start.
  rig::Controller c{0.0, [](vx::Emulator&) {
                      vx::board::reset();
                      ClearDeviceBlocks();
                      InstallDriverLayer();
                    },
                    ""};
  std::unique_ptr<rig::Tool> tool;
  int lastRequest = 0;

  void SetUp() override {
    ResetVornTssState();
    ApplicationRunning = 1;
    // A start as the executive makes it: the start-up passes run before every group has run once.
    AllRgExecutedwMMM = 0;
    c.app.reset();
    BindOpenWireTestWords();
    QMOS_SleepMillisec(1);  // the supervision tasks to the start barrier
    QMOS_FlushSemaphore(app_inited);
    rig::installAccounts();
    _SYS_INFO_A_STEP_PER = 1;
  }
  void TearDown() override {
    tool.reset();
    RunLayerHooks(LayerStage::StopTasks);  // the speed inputs' tasks that the block start began
    ApplicationRunning = 0;
    AllRgExecutedwMMM = 1;
    _SYS_INFO_A_STEP_PER = 0;
    ClearDeviceBlocks();
    vx::clearAccounts();
  }

  // One 5 ms tick of the master clock: time passes on the probes, the driver filters them, the
  // groups due run; the tasks have their turn.
  void tick() {
    vx::board::advanceProbes(kTickNs);
    for (int ch = 0; ch <= 1; ++ch)
      if (VornTssUsed[ch] != 0) FilterVornTss(ch);
    c.app.runTicks(1);
    if (AllRgExecutedwMMM == 0 && c.app.passes(kR160) > 0) AllRgExecutedwMMM = 1;
    QMOS_SleepMillisec(5);
  }
  void passes10(int n) {
    const int target = c.app.passes(kR10) + n;
    while (c.app.passes(kR10) < target) tick();
  }

  // The tool connects once the start-up passes are over (the protocol serves only from then on),
  // and again after a long run without requests, which the controller ends as idle.
  svc::Client& client() {
    while (AllRgExecutedwMMM == 0) tick();
    if (c.app.passes(kR10) - lastRequest > 1000) tool.reset();
    lastRequest = c.app.passes(kR10);
    if (!tool) {
      tool = c.tool();
      std::uint8_t level = 0;
      EXPECT_EQ(tool->client.login("service", "s3rvice", &level), 0);
    }
    return tool->client;
  }
  svc::Value read(const std::string& name) {
    svc::Value v;
    EXPECT_EQ(client().readByName(name, &v), 0) << name;
    return v;
  }
  float real(const std::string& name) { return read(name).asReal(); }
  bool flag(const std::string& name) { return read(name).word != 0; }
  std::int32_t integer(const std::string& name) { return static_cast<std::int32_t>(read(name).word); }
  void write(const std::string& name, const svc::Value& v) {
    EXPECT_EQ(client().writeByName(name, v), 0) << name;
  }
};

// 60 teeth, gear 1, maximum 1000 rpm (the settings' defaults): 1 Hz per rpm.
TEST_F(SpeedProbes, AProbeAboveTheMaximumReadsTenPercentOverAndTheTurbineSpeedStopsAtTheMaximum) {
  vx::board::setToothFrequency(0, 1200.0);
  for (int pass = 1; pass <= 199; ++pass) {
    passes10(1);
    ASSERT_EQ(c.app.getReal("MPU.TURB_SPD.A_NAME"), 0.0f) << "pass " << pass << " of the power-up delay";
    ASSERT_TRUE(c.app.getBool("MPU.TURB_SPEED.LO_LIM_I"));
    ASSERT_TRUE(c.app.getBool("MPU.TURB_SPEED.HI_LIM_I"));
  }
  passes10(20);
  EXPECT_EQ(real("VORNTARN_IO.TSS_01.TSS_VORN"), 1100.0f);
  EXPECT_EQ(real("VORNTARN_IO.TSS_01.MONITOR"), 1100.0f);
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_01.MIN_SPEED"));
  EXPECT_TRUE(flag("VORNTARN_IO.TSS_01.HI_LATCH"));
  EXPECT_TRUE(flag("VORNTARN_IO.TSS_01.LATCH_OR"));
  EXPECT_EQ(real("MPU.TURB_SPD.A_NAME"), 1000.0f);
  EXPECT_TRUE(flag("MPU.TURB_SPEED.HI_LIM_I"));
  EXPECT_FALSE(flag("MPU.TURB_SPEED.LO_LIM_I"));
  EXPECT_TRUE(flag("MPU.TURB_SPEED.SEL_1"));
  EXPECT_EQ(stVornTssData[0].MaxSpeed, 1000.0f);
  EXPECT_EQ(stVornTssData[0].TeethPerPeriod, 1);

  // Probe 2 sees nothing: control gets the driver's minimum speed (1000 Hz / 50); as input 2 is
  // not in use its override holds its low latch and its failure off.
  EXPECT_TRUE(flag("VORNTARN_IO.TSS_02.MIN_SPEED"));
  EXPECT_EQ(real("VORNTARN_IO.TSS_02.TSS_VORN"), 20.0f);
  EXPECT_LT(real("MPU.TSS_02.A_SW"), 1.0f) << "at minimum speed the smaller reading counts";
  EXPECT_TRUE(flag("MPU_OVRD.OVRD_MPU2.OR"));
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_02.LO_LATCH"));
  EXPECT_FALSE(flag("MPU_OVRD.SS2_FLD.B_SW"));
  EXPECT_FALSE(flag("MPU_OVRD.SS1_FLD.B_SW"));
}

// The latch delay counts 10 ms a pass from the first pass of its condition: 25 ms sets the latch
// in the 4th; the latch holds until a reset finds the condition gone.
TEST_F(SpeedProbes, TheHighLatchWaitsItsDelayAndHoldsUntilAResetWithoutItsCondition) {
  vx::board::setToothFrequency(0, 900.0);
  passes10(300);
  write("VORNTARN_IO.TSS_01.LATCH_DLY", svc::Value::real(25.0f));
  ASSERT_FALSE(flag("VORNTARN_IO.TSS_01.HI_LATCH"));

  vx::board::setToothFrequency(0, 1200.0);
  int over = 0;
  while (over < 10) {
    passes10(1);
    if (c.app.getReal("VORNTARN_IO.TSS_01.TSS_VORN") >= 1000.0f) ++over;
    ASSERT_EQ(c.app.getBool("VORNTARN_IO.TSS_01.HI_LATCH"), over >= 4) << "pass " << over << " over the maximum";
  }

  // The reset comes from the 80 ms group.
  write("CNFG_SPEED.RST1_OR.OR", svc::Value::boolean(true));
  passes10(10);
  EXPECT_TRUE(flag("VORNTARN_IO.TSS_01.HI_LATCH")) << "the condition is still there";
  vx::board::setToothFrequency(0, 900.0);
  passes10(100);
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_01.HI_LATCH"));
}

// A pickup without signal is armed by its block; the supervision task, asked by the configuration
// checks, switches the test current on, measures, and the block reports the broken wire until the
// reset's rising edge. A sound wire measures without a fault.
TEST_F(SpeedProbes, ABrokenPickupWireIsFoundByTheSupervisionTaskAndClearedByTheResetEdge) {
  vx::board::setOpenWire(0, true);
  // The configuration checks' request to test input 1 (their sheet is not written yet: the task's
  // own word).
  *OpenWireTestWordsOf(0).checkRequest = 1;
  auto waitFor = [&](std::int32_t state) {
    for (int pass = 0; pass < 8000 && c.app.getInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS") != state; ++pass)
      passes10(1);
    return c.app.getInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS");
  };
  // No pulses: armed, and tested once the task runs.
  ASSERT_EQ(waitFor(1), 1);
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  ASSERT_EQ(waitFor(3), 3);
  passes10(1);
  EXPECT_TRUE(flag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  EXPECT_EQ(integer("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS"), 3);
  EXPECT_EQ(integer("VORNTARN_IO.TSS_02.MPU_OPENW_STATUS"), 1) << "input 2 was not asked for its test";

  // The repaired wire: the reset's edge clears the fault and the next test finds nothing.
  vx::board::setOpenWire(0, false);
  write("CNFG_SPEED.OW1_FLT_RST.OR", svc::Value::boolean(true));
  passes10(10);
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  write("CNFG_SPEED.OW1_FLT_RST.OR", svc::Value::boolean(false));
  ASSERT_EQ(waitFor(3), 3);
  passes10(1);
  EXPECT_FALSE(flag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));

  // A proximity probe takes no open-wire test.
  write("CNFG_SPEED.SPD1_PROX.IN", svc::Value::boolean(true));
  passes10(1);
  EXPECT_EQ(integer("CNFG_SPEED.SPD1_TYPE.I_SW"), 2);
  EXPECT_EQ(integer("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS"), 0);
}

}  // namespace
