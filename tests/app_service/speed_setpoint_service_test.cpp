// Raising the speed reference and entering a speed set point through the service protocol, as an
// operator does with the svc tool: the raise takes the fast rate once held for the fast-rate delay,
// and a typed speed is taken on the go-to command, offered to the chart until the reference reaches
// it, and refused and put back when it lies above the maximum governor speed.
#include <cstdint>
#include <memory>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace {

using namespace appclock;

// A commissioned unit with an automatic start, one service connection for the whole run, logged in
// as service, and the trip that every start latches reset once its pulse is over, as an operator
// resets it.
struct SpeedSetPointService : ::testing::Test {
  rig::Controller c{0.0, {}, ""};
  std::unique_ptr<rig::Tool> t;

  void SetUp() override {
    commissionSpeeds(c.app);
    setStartMode(c.app, 2);
    rig::installAccounts();
    _SYS_INFO_A_STEP_PER = 1;  // set points jump further than a tenth
    t = c.tool();
    std::uint8_t level = 0;
    ASSERT_EQ(t->client.login("service", "s3rvice", &level), 0);
    runPasses(c.app, kR10, 250);  // past the power-up trip and its shutdown pulse
    while (c.app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(c.app, kR10, 1);
    runPasses(c.app, kR80, 1);
    write("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(c.app, kR10, 150);
    write("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(c.app, kR10, 20);
    ASSERT_FALSE(on("SHUTDOWNS.ANY_SD.B_NAME"));
  }
  void TearDown() override {
    t.reset();
    _SYS_INFO_A_STEP_PER = 0;
    vx::clearAccounts();
  }
  void write(const std::string& name, float value) {
    EXPECT_EQ(t->client.writeByName(name, svc::Value::real(value)), 0) << name;
  }
  void write(const std::string& name, bool value) {
    EXPECT_EQ(t->client.writeByName(name, svc::Value::boolean(value)), 0) << name;
  }
  float read(const std::string& name) {
    svc::Value v;
    EXPECT_EQ(t->client.readByName(name, &v), 0) << name;
    return v.kind == svc::kReal ? v.asReal() : static_cast<float>(static_cast<std::int32_t>(v.word));
  }
  bool on(const std::string& name) { return read(name) != 0.0f; }
  // A unit turning at `rpm` and started by the operator, a rolling restart with the governor range
  // 3200 to 4000 rpm: the chart takes the reference from the speed to minimum governor, which
  // completes the start.
  void startAt(float rpm) {
    const std::uint32_t savedMaster = VmeMasterController;
    VmeMasterController = 1;  // the lagged speed, which a rolling restart follows, runs only in charge
    // Trip levels above the governor range.
    write("CNFG_SETPT.CONFIG_A.IN_2", 4400.0f);
    c.app.setReal("CNFG_SETPT.CONFIG_A.LIST_2", 4400.0f);
    // The test limit as the configuration window would have taken it: the entry, and its list
    // output set in place (the tool forces no output), which holds while the window stays closed.
    write("CNFG_SETPT.CONFIG_A.IN_1", 4600.0f);
    c.app.setReal("CNFG_SETPT.CONFIG_A.LIST_1", 4600.0f);
    runPasses(c.app, kR160, 2);
    setTurbineSpeed(c.app, rpm);
    setProbeMaximum(c.app, 5000.0f);  // the commissioned probes' range, which holds the speed
    write("CNFG_SETPT.CONFIG_A.IN_5", 3200.0f);
    c.app.setReal("CNFG_SETPT.CONFIG_A.LIST_5", 3200.0f);
    write("CNFG_SETPT.CONFIG_A.IN_3", 4000.0f);
    c.app.setReal("CNFG_SETPT.CONFIG_A.LIST_3", 4000.0f);
    write("CNFG_START.RATE_MIN_SPD.IN", 1000.0f);
    // An automatic start opens the HP limiter, fully and fast.
    write("IFACE_IN_VLV.VLV_LIM_MAX.IN", 101.0f);
    write("IFACE_IN_VLV.LIM_MAX_AT_START.IN", 101.0f);
    c.app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 100.0f);
    runPasses(c.app, kR160, 2);
    write("IFACE_IN_START.START_KEY.IN", true);  // the service start key, until the run latches
    for (int n = 0; n < 100 && !c.app.getBool("START.RUN_CMD.LATCH_R"); ++n) runPasses(c.app, kR80, 1);
    write("IFACE_IN_START.START_KEY.IN", false);
    for (int n = 0; n < 500 && !c.app.getBool("SPDC.A08_STEP.SFC_STEP"); ++n) runPasses(c.app, kR80, 1);
    VmeMasterController = savedMaster;
    ASSERT_TRUE(c.app.getBool("SPDC.A08_STEP.SFC_STEP")) << "start complete";
  }
};

TEST_F(SpeedSetPointService, ARaiseHeldForTheFastRateDelayTakesTheFastRateOnThe39thPass) {
  c.app.setBool("IFACE_OUT_RATIO.S_CTRL_MODE.B_NAME", true);  // speed in control
  runPasses(c.app, kR160, 2);
  ASSERT_TRUE(c.app.getBool("SPD_R_L.SPD_CNTL_ACTIVE.OR"));
  EXPECT_EQ(read("SPD_R_L.FST_DLY_TM.A_NAME"), 3.0f);

  write("IFACE_IN_SPEED.RSE_LWR.IN_1", true);  // the service tool's raise, reaching the 80 ms copy
  // The 80 ms pass that copies the command is the raise's first.
  while (!c.app.getBool("IFACE_IN_SPEED.H_SER_RSE.B_NAME")) runPasses(c.app, kR80, 1);
  // 3 s in float32 steps of 0.08 s: the 38th pass ends at 3.04 s, so the 39th is the first fast one.
  for (int pass = 1; pass <= 38; ++pass) {
    if (pass > 1) runPasses(c.app, kR80, 1);
    ASSERT_TRUE(c.app.getBool("SPD_R_L.RSE_LWR.OR")) << pass;
    ASSERT_FALSE(c.app.getBool("SPD_R_L.PNL_MD_RDL.DELAY")) << pass;
  }
  runPasses(c.app, kR80, 1);
  EXPECT_TRUE(c.app.getBool("SPD_R_L.PNL_MD_RDL.DELAY"));
  EXPECT_TRUE(on("SPD_R_L.FST_RT_ENB.AND")) << "offline, out of the synchronising window";
  EXPECT_TRUE(on("SPD_R_L.OR_LDINI.OR"));

  write("IFACE_IN_SPEED.RSE_LWR.IN_1", false);
  while (c.app.getBool("IFACE_IN_SPEED.H_SER_RSE.B_NAME")) runPasses(c.app, kR10, 1);
  EXPECT_FALSE(c.app.getBool("SPD_R_L.PNL_MD_RDL.DELAY")) << "no off-delay";
  EXPECT_FALSE(on("SPD_R_L.FST_RT_ENB.AND"));
  EXPECT_FALSE(on("SPD_R_L.RSE_LWR.OR"));
}

TEST_F(SpeedSetPointService, ATypedSpeedIsOfferedUntilReachedAndOneAboveTheMaximumIsPutBack) {
  startAt(3200.0f);  // start complete: the governor range applies
  runPasses(c.app, kR160, 2);  // the entry is enabled: a typed value may jump
  write("ENTR_SETPT.ENTR_SETPT.TUNE", 3500.0f);
  runPasses(c.app, kR160, 2);
  EXPECT_FALSE(on("ENTR_SETPT.INVALID_SP.OR"));
  EXPECT_EQ(read("MOD_SPD_SP.ENTRD_MUX.A_MUX_HSS"), 3200.0f) << "no request: the reference stays";

  write("IFACE_IN_SPEED.GOTO_ENTR_SP.IN", true);
  // The reference standing on its target cancels a request until the go pulse has reached the
  // 40 ms group: the request latches in the fourth pass, while the pulse still lasts.
  runPasses(c.app, kR160, 4);
  EXPECT_TRUE(on("ENTR_SETPT.H_SER_LAT.LATCH_R"));
  EXPECT_TRUE(on("ENTR_SETPT.IN_OVRSPD.B_SW"));
  EXPECT_EQ(read("MOD_SPD_SP.ENTRD_MUX.A_MUX_HSS"), 3500.0f);
  EXPECT_EQ(read("MOD_SPD_SP.ENTRD_MUX.INT_SEL"), 2.0f);

  // The ramp reaches the target and stands on it once the go pulse is over: the request is served,
  // and the present reference, now the target, is offered again.
  for (int n = 0; n < 2000 && c.app.getReal("SPDC.SPEED_REF.RAMP") != 3500.0f; ++n) runPasses(c.app, kR160, 1);
  ASSERT_EQ(c.app.getReal("SPDC.SPEED_REF.RAMP"), 3500.0f);
  runPasses(c.app, kR160, 10);
  EXPECT_FALSE(on("ENTR_SETPT.H_SER_LAT.LATCH_R"));
  EXPECT_EQ(read("MOD_SPD_SP.ENTRD_MUX.INT_SEL"), 0.0f);
  EXPECT_EQ(read("MOD_SPD_SP.ENTRD_MUX.A_MUX_HSS"), 3500.0f);
  write("IFACE_IN_SPEED.GOTO_ENTR_SP.IN", false);
  runPasses(c.app, kR160, 2);

  // Above the maximum: refused, not taken by a go-to, and after 3 s put back to the accepted value.
  write("ENTR_SETPT.ENTR_SETPT.TUNE", 4000.5f);
  runPasses(c.app, kR160, 1);
  EXPECT_TRUE(c.app.getBool("ENTR_SETPT.INVALID_SP.OR"));
  write("IFACE_IN_SPEED.GOTO_ENTR_SP.IN", true);
  runPasses(c.app, kR160, 2);
  EXPECT_FALSE(on("ENTR_SETPT.H_SER_LAT.LATCH_R"));
  write("IFACE_IN_SPEED.GOTO_ENTR_SP.IN", false);
  // The refusal stands 3 s (the 20th pass, at 3.04 s of float32 steps); the next pass samples.
  for (int pass = 4; pass <= 20; ++pass) {
    runPasses(c.app, kR160, 1);
    ASSERT_EQ(c.app.getReal("ENTR_SETPT.ENTR_SETPT.TUNE"), 4000.5f) << pass;
  }
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(read("ENTR_SETPT.ENTR_SETPT.TUNE"), 3500.0f);
  EXPECT_FALSE(on("ENTR_SETPT.INVALID_SP.OR"));
  EXPECT_EQ(read("ENTR_SETPT.ENTR_SETPT_A_SW.A_SW"), 3500.0f);
}

}  // namespace
