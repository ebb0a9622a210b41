// The full-arc start on the simulated trip-and-throttle valve: from standstill the HP valve is
// ramped fully open, the valve's demand on analog output 1 (limited by the gain curve of the HP
// demand) brings the turbine through idle to minimum governor, the operator's transfer closes the
// HP valve in to the speed controller and the valve opens fully; the valve's position comes back on
// analog input 2. A trip during the start closes the valve and the HP ramp at once, and a start after
// a trip opens the valve no earlier than the first; the operator's raise and lower move the valve at
// their rates; relays carry the open and close commands.
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/board/full_arc_loop.h"

namespace {

using namespace board;
using appclock::steppedRampPasses;
using appclock::timerPasses;

constexpr float kXferRate = 10.0f;  // %/s, the HP full-arc ramp
constexpr float kStartMax = 3.0f, kStableMax = 20.0f;  // the valve's start maximum before and after held speed
constexpr float kOpenRate = 1.0f, kCloseRate = 5.0f, kDoneRate = 3.0f * kOpenRate;  // the valve's ramps, %/s

// The valve's demand allowed for an HP demand: the gain curve through (0, 0), (10, 5), (50, 50),
// (100, 100).
float gainCurve(float hp) {
  if (hp <= 10.0f) return hp * 0.5f;
  if (hp <= 50.0f) return 5.0f + (hp - 10.0f) * 45.0f / 40.0f;
  return hp;
}

struct FullArcStartTest : ::testing::Test {
  FullArcLoop fa;
  BoardRig& rig = fa.rig;

  std::string status() { return rig.read("TTV_START.MODE_MSG.B_TO_STR").text; }
  float speed() { return rig.getReal("MPU.TURB_SPD.A_NAME"); }
  float reference() { return rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); }
  bool flag(const std::string& name) { return rig.getBool("TTV_START." + name); }
  float ramp() { return rig.getReal("TTV_START.FARC_HP.RAMP"); }

  // The demand sent to the valve is the lower of the valve's own demand and the gain curve of the HP
  // demand; analog output 1 drives it and the simulated valve's position comes back as the valve's
  // feedback, behind a moving demand by the valve's lag.
  void demandChain() {
    const float own = fa.ttv("DMD_AT_TTV.A_SW"), hp = rig.getReal("HP_DRIVER.HP_ACT.A_NAME");
    const float curve = rig.getReal("TTV_START.TTV_GAIN.CURVES_2"), sent = rig.getReal("CNFG_TTV.DMD_OUT.A_NAME");
    EXPECT_NEAR(curve, gainCurve(hp), 1e-3f);
    EXPECT_NEAR(sent, std::min(own, curve), 0.05f);
    EXPECT_NEAR(fa.ttvMa(), 4.0 + 0.16 * sent, 0.02);
    EXPECT_NEAR(100.0 * rig.turbine()->ttvValve(), sent, 1.0);
    EXPECT_NEAR(fa.ttv("AI_POSFDBK.A_NAME"), 100.0 * rig.turbine()->ttvValve(), 0.1);
  }

  // From standstill to the completed start, checked on the way.
  void startToCompletion() {
    ASSERT_TRUE(fa.ready());
    EXPECT_EQ(status(), "Partial Arc (Normal) Start selected");
    EXPECT_EQ(fa.mode(), 2) << "ready: closed and not shut down";
    EXPECT_NEAR(fa.ttvMa(), 4.0, FullArcLoop::kOneCount);
    EXPECT_EQ(rig.turbine()->speedRpm(), 0.0);
    ASSERT_TRUE(fa.selectFullArc());
    ASSERT_TRUE(fa.loop.start());

    // The HP ramp opens at 10 %/s while the valve stays shut.
    ASSERT_TRUE(fa.until(200, [&] { return ramp() > 0.0f; }));
    const Moment opening = fa.now();
    ASSERT_TRUE(fa.until(1200, [&] { return flag("FARC_HP.P_LIM_2"); }));
    EXPECT_EQ(fa.now().pass20 - opening.pass20 + 1, steppedRampPasses(kXferRate, 0.0f, 100.0f, 0.02f))
        << "0 to 100 % in 10 s";
    EXPECT_EQ(fa.seen["FARC_INIT"].ttvDemandMax, 0.0f);

    // The valve opens, at most to its start maximum, and brings the turbine to idle; once the
    // reference stands at idle and the gain curve has the lower demand, the speed is held there.
    ASSERT_TRUE(fa.until(6000, [&] { return fa.active("FARC_IDLE"); }));
    EXPECT_GT(speed(), FullArcLoop::kIdle - 2.0f);
    EXPECT_EQ(reference(), FullArcLoop::kIdle);
    EXPECT_LE(fa.seen["OPEN_TTV"].ttvDemandMax, kStartMax);
    EXPECT_GT(fa.seen["OPEN_TTV"].ttvDemandMax, 0.9f * kStartMax);
    EXPECT_LE(fa.seen["OPEN_TTV"].ttvMaMax, 4.0 + 0.16 * kStartMax + FullArcLoop::kOneCount);
    EXPECT_EQ(fa.mode(), 4) << "throttling";
    // Held 10 s at idle, the valve may open to 20 %.
    EXPECT_EQ(fa.ttv("TTV_STRT_LIM.A_NAME"), kStartMax);
    ASSERT_TRUE(fa.until(1500, [&] { return flag("STABL_SPD.DELAY"); }));
    EXPECT_NEAR(fa.now().pass80 - fa.entered["FARC_IDLE"].pass80, timerPasses(10.0f, 0.08f), 1);
    fa.loop.passes10(20);
    EXPECT_EQ(fa.ttv("TTV_STRT_LIM.A_NAME"), kStableMax);

    // After the idle hold the reference ramps on: the turbine follows it on the valve alone, the HP
    // valve fully open, to minimum governor.
    ASSERT_TRUE(fa.until(10000, [&] { return fa.active("FARC_MINGOV"); }));
    EXPECT_GE(speed(), ClosedLoop::kMinGov - 2.0f);
    EXPECT_EQ(reference(), ClosedLoop::kMinGov);
    for (const char* s : {"OPEN_TTV", "FARC_IDLE", "FARC_RAMPING"})
      EXPECT_NEAR(fa.seen[s].hpMaMin, 20.0, 0.01) << s << ": the HP valve held fully open";
    EXPECT_TRUE(flag("FARC_TTVDMD.SEL_2")) << "the gain curve has the lower demand";
    demandChain();

    // A transfer asked for before the speed has been held 10 s is ignored; asked for after, it is
    // taken.
    fa.transferCommand(true);
    fa.loop.passes10(100);
    EXPECT_FALSE(flag("GO_F_TO_P.LATCH"));
    EXPECT_TRUE(fa.active("FARC_MINGOV"));
    fa.transferCommand(false);
    ASSERT_TRUE(fa.until(1500, [&] { return flag("STABL_SPD.DELAY"); }));
    EXPECT_NEAR(fa.now().pass80 - fa.entered["FARC_MINGOV"].pass80, timerPasses(10.0f, 0.08f), 1);
    fa.transferCommand(true);
    ASSERT_TRUE(fa.until(30, [&] { return fa.active("XFER_INIT"); }));
    fa.transferCommand(false);

    // The HP ramp closes in 10 s and the speed controller takes the HP valve; 3 s after the ramp
    // has closed the transfer is done.
    ASSERT_TRUE(fa.until(100, [&] { return ramp() < 100.0f; }));
    const Moment closing = fa.now();
    ASSERT_TRUE(fa.until(1200, [&] { return flag("FARC_HP.P_LIM_1"); }));
    const Moment closed = fa.now();
    EXPECT_EQ(closed.pass20 - closing.pass20 + 1, steppedRampPasses(kXferRate, 100.0f, 0.0f, 0.02f))
        << "100 to 0 % in 10 s";
    EXPECT_TRUE(fa.active("XFER_PARC"));
    ASSERT_TRUE(fa.until(500, [&] { return flag("HPXFER_DONE.DELAY"); }));
    EXPECT_NEAR(fa.now().pass80 - closed.pass80, timerPasses(3.0f, 0.08f), 1);
    ASSERT_TRUE(fa.until(20, [&] { return fa.active("NORMAL_RUN"); }));
    EXPECT_FALSE(flag("GO_F_TO_P.LATCH"));
    EXPECT_FALSE(flag("FARC_ACTIV.B_NAME")) << "the full-arc sequence ended when the HP demand rose above the ramp";
    EXPECT_TRUE(rig.getBool("HP_DRIVER.S_LSS.SEL_1")) << "the speed controller holds the HP valve";
    EXPECT_NEAR(rig.turbine()->hpValve() * 100.0, rig.getReal("HP_DRIVER.HP_ACT.A_NAME"), 2.0);
    EXPECT_EQ(fa.ttv("DMD_AT_TTV.A_SW"), kStableMax);

    // The valve opens fully at the transfer-done rate. 5 s after the transfer the sequence is over,
    // but the start is complete only once the valve is fully open; then the unit is ready to load.
    ASSERT_TRUE(fa.until(100, [&] { return fa.ttv("DMD_AT_TTV.A_SW") > kStableMax; }));
    const Moment rising = fa.now();
    ASSERT_TRUE(fa.until(1000, [&] { return flag("SEQ_COMPLETE.DELAY"); }));
    EXPECT_NEAR(fa.now().pass80 - fa.entered["NORMAL_RUN"].pass80, timerPasses(5.0f, 0.08f), 1);
    EXPECT_FALSE(flag("RDY_TO_LOAD.LATCH_R")) << "the valve still opening";
    ASSERT_TRUE(fa.until(4000, [&] { return fa.ttv("DMD_AT_TTV.A_SW") == 100.0f; }));
    EXPECT_EQ(fa.now().pass20 - rising.pass20 + 1, steppedRampPasses(kDoneRate, kStableMax, 100.0f, 0.02f));
    ASSERT_TRUE(fa.until(100, [&] { return flag("RDY_TO_LOAD.LATCH_R"); }));
    // The transfer keeps the turbine within 5 % of minimum governor.
    for (const char* s : {"FARC_MINGOV", "XFER_PARC", "NORMAL_RUN"}) {
      EXPECT_GT(fa.seen[s].rpmMin, 0.95 * ClosedLoop::kMinGov) << s;
      EXPECT_LT(fa.seen[s].rpmMax, 1.05 * ClosedLoop::kMinGov) << s;
    }
    fa.loop.passes10(20);
  }
};

TEST_F(FullArcStartTest, FromStandstillThroughTheChartToTheTransferAndTheCompletedStart) {
  startToCompletion();
  if (HasFatalFailure()) return;

  const std::vector<std::string> steps = {"NORMAL_STRT", "TTV_START",    "RDY_2_STRT",  "FARC_INIT",
                                          "FARC_HP100",  "OPEN_TTV",     "FARC_IDLE",   "FARC_RAMPING",
                                          "FARC_MINGOV", "XFER_INIT",    "XFER_PARC",   "NORMAL_RUN",
                                          "NORMAL_STRT", "TTV_START"};
  EXPECT_EQ(fa.steps, steps) << "full arc stays selected: from the normal start straight back to its selection";
  EXPECT_EQ(fa.numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  const std::vector<std::string> texts = {
      "Partial Arc (Normal) Start selected", "Full Arc (on TTV) Start selected",
      "Ready to Start - Full Arc (on TTV)",  "Full Arc Start Initialized",
      "FARC - Opening TTV",                  "Full Arc at Idle Speed",
      "Full Arc Ramping up Speed",           "Full Arc at MinGov or Rated Speed",
      "Full to Partial XFER Active",         "XFER complete / Open TTV Full",
      "Partial Arc (Normal) Start selected", "Full Arc (on TTV) Start selected",
  };
  EXPECT_EQ(fa.texts, texts);
  EXPECT_EQ(rig.svcInt("TTV_START.FARC_SEQ_STEP.I_OUT_1"), 11) << "ready to load";

  // The valve fully open in run: 20 mA on analog output 1, the simulated valve open and its
  // position fed back; the speed controller holds minimum governor on the HP valve.
  EXPECT_EQ(fa.mode(), 6);
  EXPECT_NEAR(fa.ttvMa(), 20.0, 2 * FullArcLoop::kOneCount);
  fa.loop.passes10(500);
  EXPECT_GT(rig.turbine()->ttvValve(), 0.99);
  EXPECT_NEAR(rig.svcReal("CNFG_TTV.HP_INLET_TTV.AI_POSFDBK.A_NAME"), 100.0 * rig.turbine()->ttvValve(), 0.1);
  EXPECT_TRUE(fa.until(3000, [&] { return std::fabs(speed() - ClosedLoop::kMinGov) <= ClosedLoop::kDeadband; }));
  EXPECT_TRUE(rig.getBool("HP_DRIVER.S_LSS.SEL_1"));
  EXPECT_TRUE(rig.svcFlag("TTV_START.RDY_TO_LOAD.LATCH_R"));
}

// A trip while the turbine ramps on the valve: the HP full-arc ramp and the valve's demand drop to
// 0 in the first 20 ms pass that sees it, the HP driver shuts down, the valve's 4 mA follow, and
// at its next step advance the chart leaves the full-arc start; the valve closes.
TEST_F(FullArcStartTest, ATripDuringTheStartClosesTheValveAndTheHpRampAtOnceAndReturnsTheChart) {
  ASSERT_TRUE(fa.ready());
  ASSERT_TRUE(fa.selectFullArc());
  ASSERT_TRUE(fa.loop.start());
  ASSERT_TRUE(fa.until(12000, [&] { return fa.active("FARC_RAMPING") && rig.getReal("CNFG_TTV.DMD_OUT.A_NAME") > 10.0f; }));
  ASSERT_EQ(ramp(), 100.0f);
  fa.loop.trip();
  ASSERT_TRUE(fa.until(100, [&] { return rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"); }));

  // The 10 ms passes after the one that shows the trip by which each has come.
  const struct {
    const char* what;
    std::function<bool()> done;
    int passes;
  } cases[] = {
      {"HP driver shut down", [&] { return BoardRig::actuatorMa(1) == 0.0; }, 1},
      {"HP full-arc ramp at 0", [&] { return ramp() == 0.0f; }, 2},
      {"valve's demand at 0", [&] { return fa.ttv("THROTTLE__DMD.RAMP") == 0.0f; }, 2},
      {"demand sent 0", [&] { return rig.getReal("CNFG_TTV.DMD_OUT.A_NAME") == 0.0f; }, 2},
      {"4 mA on analog output 1", [&] { return fa.ttvMa() < 4.0 + FullArcLoop::kOneCount; }, 6},
      {"chart at the normal start", [&] { return fa.active("NORMAL_STRT"); }, 16},
  };
  std::vector<int> came(std::size(cases), -1);
  for (int pass = 0; pass <= 16; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k)
      if (came[k] < 0 && cases[k].done()) came[k] = pass;
    fa.loop.passes10(1);
  }
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_GE(came[k], 0) << cases[k].what;
    EXPECT_LE(came[k], cases[k].passes) << cases[k].what;
  }
  EXPECT_EQ(came[1], came[2]) << "the ramp and the valve in the same pass";

  // The start is undone; full arc stays selected and waits for readiness.
  for (const char* latch : {"FARC_STRT.B_ACTION", "RAZ_HP.LATCH_R", "FARC_ACTIV.B_NAME", "GO_F_TO_P.LATCH"})
    EXPECT_FALSE(rig.svcFlag(std::string("TTV_START.") + latch)) << latch;
  EXPECT_TRUE(fa.active("TTV_START"));
  fa.loop.passes10(500);
  EXPECT_EQ(status(), "Full Arc (on TTV) Start selected");
  EXPECT_EQ(fa.mode(), 1) << "shut down";
  EXPECT_LT(rig.turbine()->ttvValve(), 0.01);
  EXPECT_LT(rig.svcReal("CNFG_TTV.HP_INLET_TTV.AI_POSFDBK.A_NAME"), 1.0f);
  EXPECT_LT(rig.turbine()->hpValve(), 0.01);
  const std::vector<std::string> steps = {"NORMAL_STRT", "TTV_START",    "RDY_2_STRT",   "FARC_INIT",
                                          "FARC_HP100",  "OPEN_TTV",     "FARC_IDLE",    "FARC_RAMPING",
                                          "NORMAL_STRT", "TTV_START"};
  EXPECT_EQ(fa.steps, steps);
}

// A trip while the valve opens fully after the transfer, then, once the turbine has coasted down to
// the probes' failed-speed level and the trip is reset, a second full-arc start: as on the first
// start the valve stays shut while the HP ramp opens and is opened only in its opening step; the
// turbine does not turn up before it.
TEST_F(FullArcStartTest, AStartAfterATripInRunKeepsTheValveShutUntilItsOpeningStep) {
  ASSERT_TRUE(fa.ready());
  ASSERT_TRUE(fa.selectFullArc());
  ASSERT_TRUE(fa.loop.start());
  ASSERT_TRUE(fa.until(20000, [&] { return fa.active("FARC_MINGOV") && flag("STABL_SPD.DELAY"); }));
  fa.transferCommand(true);
  ASSERT_TRUE(fa.until(3000, [&] { return fa.active("NORMAL_RUN"); }));
  fa.transferCommand(false);
  ASSERT_TRUE(fa.until(500, [&] { return fa.ttv("DMD_AT_TTV.A_SW") > kStableMax; }));
  ASSERT_LT(fa.ttv("DMD_AT_TTV.A_SW"), 100.0f) << "tripped while the valve still opens";
  fa.loop.trip();
  ASSERT_TRUE(fa.until(100, [&] { return fa.active("TTV_START"); }));

  // A full-arc start wants the turbine stopped: at or below the probes' failed-speed level.
  ASSERT_TRUE(fa.until(150000, [&] { return rig.getBool("CALMODE.LO_CHECK.A_COMPARE"); }));
  rig.write("SHUTDOWNS.TUNABLE_TRIP.IN", false);
  ASSERT_TRUE(fa.loop.reset());
  ASSERT_TRUE(fa.until(2000, [&] { return fa.active("RDY_2_STRT"); }));
  EXPECT_EQ(fa.ttv("DMD_AT_TTV.A_SW"), 0.0f);

  fa.seen.clear();
  const double rpmAtStart = rig.turbine()->speedRpm();
  ASSERT_TRUE(fa.loop.start());
  ASSERT_TRUE(fa.until(2000, [&] { return fa.active("OPEN_TTV"); }));
  for (const char* s : {"FARC_INIT", "FARC_HP100"}) {
    EXPECT_EQ(fa.seen[s].ttvDemandMax, 0.0f) << s;
    EXPECT_NEAR(fa.seen[s].ttvMaMax, 4.0, FullArcLoop::kOneCount) << s;
    EXPECT_LT(fa.seen[s].ttvValveMax, 0.01) << s;
    EXPECT_LE(fa.seen[s].rpmMax, rpmAtStart) << s << ": no steam before the valve opens";
  }
  ASSERT_TRUE(fa.until(6000, [&] { return fa.active("FARC_IDLE"); }));
  EXPECT_LE(fa.seen["OPEN_TTV"].ttvDemandMax, kStartMax);
  EXPECT_GT(fa.seen["OPEN_TTV"].ttvDemandMax, 0.9f * kStartMax);
}

// After the start the operator lowers the valve from the service tool and raises it again: it moves
// at its close and open rates while the command is given and holds where it was let go; the
// speed controller keeps minimum governor on the HP valve meanwhile.
TEST_F(FullArcStartTest, AfterTheStartTheServiceLowerAndRaiseMoveTheValveAtTheirRates) {
  startToCompletion();
  if (HasFatalFailure()) return;
  const std::string pin = "CNFG_TTV.HP_INLET_TTV.";
  const auto own = [&] { return fa.ttv("DMD_AT_TTV.A_SW"); };
  const auto commands = [&] { return std::make_pair(rig.svcFlag(pin + "OPEN_TTV_CMD"), rig.svcFlag(pin + "CLOSE_TTV_CMD")); };
  EXPECT_EQ(commands(), std::make_pair(false, false));

  // Lowered until 90 %, at 5 %/s.
  rig.write("CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_2", true);
  ASSERT_TRUE(fa.until(10, [&] { return own() < 100.0f; }));
  const Moment lowering = fa.now();
  EXPECT_EQ(commands(), std::make_pair(false, true));
  ASSERT_TRUE(fa.until(500, [&] { return own() <= 90.0f; }));
  EXPECT_EQ(fa.now().pass20 - lowering.pass20 + 1, steppedRampPasses(kCloseRate, 100.0f, 90.0f, 0.02f));
  rig.write("CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_2", false);
  fa.loop.passes10(2);
  const float held = own();
  fa.loop.passes10(500);
  EXPECT_EQ(own(), held) << "held where the lower was let go";
  EXPECT_EQ(commands(), std::make_pair(false, false));
  EXPECT_EQ(fa.mode(), 4) << "throttling";
  EXPECT_NEAR(fa.ttvMa(), 4.0 + 0.16 * held, 2 * FullArcLoop::kOneCount);
  EXPECT_NEAR(100.0 * rig.turbine()->ttvValve(), held, 0.05);
  EXPECT_NEAR(rig.svcReal("CNFG_TTV.HP_INLET_TTV.AI_POSFDBK.A_NAME"), held, 0.2f);

  // Raised at 1 %/s back to fully open, where it stops. The raise reaches the ramp through the
  // valve's 80 ms blocks, the lower reached it directly.
  rig.write("CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_1", true);
  ASSERT_TRUE(fa.until(20, [&] { return own() > held; }));
  const Moment raising = fa.now();
  EXPECT_EQ(commands(), std::make_pair(true, false));
  ASSERT_TRUE(fa.until(2000, [&] { return own() == 100.0f; }));
  EXPECT_EQ(fa.now().pass20 - raising.pass20 + 1, steppedRampPasses(kOpenRate, held, 100.0f, 0.02f));
  fa.loop.passes10(100);
  EXPECT_EQ(own(), 100.0f);
  rig.write("CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_1", false);
  fa.loop.passes10(100);
  EXPECT_EQ(fa.mode(), 6) << "fully open in run";
  EXPECT_NEAR(fa.ttvMa(), 20.0, 2 * FullArcLoop::kOneCount);
  EXPECT_TRUE(rig.getBool("HP_DRIVER.S_LSS.SEL_1"));
  EXPECT_NEAR(speed(), ClosedLoop::kMinGov, 3.0 * ClosedLoop::kDeadband);
}

// Relays 2 and 3 given the valve's open and close commands close while the operator raises and
// lowers. A relay-commanded valve takes its demand from its actuator unit on CAN (the lower of the
// unit's demand and the valve's ramp): with the unit's CAN check bypassed and no unit, the demand
// sent stays 0 however the ramp moves.
TEST(FullArcRelays, RelaysTwoAndThreeCarryTheValvesOpenAndCloseCommands) {
  FullArcLoop fa(true);
  BoardRig& rig = fa.rig;
  ASSERT_TRUE(fa.ready());
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_02.FUNCT_STRNG_OUT").text, "TTV Open Valve Command");
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_03.FUNCT_STRNG_OUT").text, "TTV Close Valve Command");
  const auto relays = [&] {
    return std::make_pair(rig.svcFlag("VORNTARN_IO.RELAY_02.READBACK"), rig.svcFlag("VORNTARN_IO.RELAY_03.READBACK"));
  };
  EXPECT_EQ(relays(), std::make_pair(false, false));
  const struct {
    const char* command;
    std::pair<bool, bool> closed;
    float ramp;  // the valve's ramp after 2 s, less the frames a raise takes to reach it
  } cases[] = {{"CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_1", {true, false}, 2.0f * kOpenRate},
               {"CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_2", {false, true}, 0.0f}};
  for (const auto& c : cases) {
    rig.write(c.command, true);
    fa.loop.passes10(200);
    EXPECT_EQ(relays(), c.closed) << c.command;
    EXPECT_NEAR(fa.ttv("THROTTLE__DMD.RAMP"), c.ramp, 0.2f) << c.command;
    EXPECT_EQ(fa.ttv("DMD_AT_TTV.A_SW"), 0.0f) << c.command;
    rig.write(c.command, false);
    fa.loop.passes10(50);
    EXPECT_EQ(relays(), std::make_pair(false, false)) << c.command;
  }
  EXPECT_NEAR(fa.ttvMa(), 4.0, FullArcLoop::kOneCount);
}

// Full arc deselected during the start, before the speed has been held at idle: the selection
// goes for the next start, while the start under way still gets the valve's wider maximum once
// the speed has been held, and reaches minimum governor on the valve.
TEST(FullArcDeselected, DuringTheStartTheStartStillReachesMinimumGovernor) {
  for (const char* step : {"OPEN_TTV", "FARC_IDLE"}) {
    SCOPED_TRACE(step);
    FullArcLoop f;
    ASSERT_TRUE(f.ready());
    ASSERT_TRUE(f.selectFullArc());
    ASSERT_TRUE(f.loop.start());
    ASSERT_TRUE(f.until(12000, [&] { return f.active(step); }));
    f.rig.write("CNFG_TTV.FARC_CMDS.IN_1", true);
    f.loop.passes10(30);
    f.rig.write("CNFG_TTV.FARC_CMDS.IN_1", false);
    EXPECT_FALSE(f.rig.getBool("CNFG_TTV.SW_2_FARC.LATCH_R"));
    EXPECT_FALSE(f.rig.getBool("TTV_START.STABL_SPD.DELAY"));
    ASSERT_TRUE(f.until(20000, [&] { return f.active("FARC_MINGOV"); }));
    EXPECT_GE(f.rig.getReal("MPU.TURB_SPD.A_NAME"), ClosedLoop::kMinGov - 2.0f);
    EXPECT_EQ(f.ttv("TTV_STRT_LIM.A_NAME"), kStableMax);
    EXPECT_FALSE(f.rig.getBool("CNFG_TTV.SW_2_FARC.LATCH_R"));
  }
}

}  // namespace
