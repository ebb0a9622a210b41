// The extraction turbine on the ratio limiter: the speed PID and the pressure-side demands go
// through the steam map into the HP and LP demands, and a change of the control mode moves neither
// valve demand by a step and keeps both within their limits: speed with inlet or exhaust on a
// mechanical drive, the pairs of process controllers on a generator set on line, and off the
// limiter the full decoupling of the LP valve.
//
// The inlet, exhaust and extraction controllers stand in here as tracking controllers: out of
// control a controller follows the value the limiter's feedback gives for it (so that it takes over
// without a bump), in control it holds. The extraction demand is the controller's own.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/board/extraction_loop.h"

namespace {

using namespace board;

constexpr int kInletPressure = 12, kExhaustPressure = 18;  // analog input functions
constexpr float kLpLimiterMargin = 10.0f;  // % the LP valve limiter ends below the LP position
constexpr float kNoStep = 1.0f;  // % in one pass: more than the loop moves a valve in 10 ms

struct OnRatio {
  ExtractionLoop* loop = nullptr;
  float extraction = 0.0f, inlet = 0.0f, exhaust = 0.0f;

  static inline OnRatio* active = nullptr;
  // After the limiter's input switches (piece 14).
  static void afterPiece(int group, int piece) {
    if (active == nullptr || group != kR10) return;
    active->at(piece);
  }
  void at(int piece) {
    BoardRig& r = loop->rig;
    const std::string lim = "RATIO_LIM.RATIO_LIM2.";
    if (piece == 14) {
      const int mode = r.getInt("RATIO_LIM.MODE_Z.ZMINUS1_I");
      if (mode != 0 && mode != 2 && mode != 4) extraction = r.getReal(lim + "P_FDBK");
      if (mode != 1 && mode != 2 && mode != 5) inlet = r.getReal(lim + "HP_DMD");
      if (mode != 3 && mode != 4 && mode != 5) exhaust = r.getReal(lim + "LP_DMD");
      r.setReal("RATIO_LIM.EXTRACT_SW.A_SW", extraction);
      r.setReal("RATIO_LIM.INLET_SW.A_SW", inlet);
      r.setReal("RATIO_LIM.EXH_SW.A_SW", exhaust);
      if (decoupling) standInDecoupled();
    }
  }
  // Fully decoupled with exhaust, the LP valve follows the exhaust controller alone, which holds
  // the LP demand it took over; it follows full decoupling as the 10 ms group sees it.
  bool decoupling = false, decoupled = false;
  float lpDemand = 0.0f;
  void standInDecoupled() {
    BoardRig& r = loop->rig;
    if (slowReleased) decoupled = r.getBool("IFACE_OUT_EXT_DMD.F_DECUP_MODE.B_NAME");
    slowReleased = false;
    if (!decoupled) lpDemand = loop->lpDemand();
    r.setReal("IFACE_OUT_EXH.EXH_PID.A_NAME", lpDemand);
  }
  // A 160 ms value reaches the 10 ms group in the first 10 ms pass from a 160 ms release on, as
  // it stands then (the 160 ms pass of that tick runs after the 10 ms one).
  static inline bool slowReleased = false;
  static void onTick(const bool* released) {
    if (released[kR160]) slowReleased = true;
  }
};

template <class Loop>
struct RatioModesLoopOn : ::testing::Test {
  Loop loop;
  OnRatio onRatio{&loop};
  // Over every pass since the limiter took over.
  float largestHpStep = 0.0f, largestLpStep = 0.0f;
  int outsideLimits = 0;
  float lastHp = 0.0f, lastLp = 0.0f;

  void SetUp() override {
    ASSERT_TRUE(loop.ready());
    ASSERT_TRUE(loop.start());
    ASSERT_TRUE(loop.toMinimumGovernor(10000));
    // Off the limiter the start stroke opens the LP valve limiter (fully on a generator set), which
    // holds the LP valve open as a minimum; the operator lowers it well below the map's LP
    // position (the LP valve part open), so that the map has the valve before the transfer.
    loop.passes10(1500);
    ASSERT_TRUE(lowerLpLimiter()) << "the LP valve limiter lowered";
    if constexpr (std::is_same_v<Loop, GeneratorLoop>) {
      ASSERT_TRUE(loop.closeBreakers()) << "on line";
      // The initial load step that follows inhibits the extraction demand until it is over.
      const auto loadStep = [&] { return loop.rig.getBool("LOAD.A01_STEP.SFC_STEP"); };
      ASSERT_TRUE(loop.passesUntil(1000, loadStep));
      ASSERT_TRUE(loop.passesUntil(3000, [&] {
        return !loadStep() && !loop.rig.getBool("EXT_DMD_ENBL.INHIBITED.LATCH1");
      }));
    }
    OnRatio::active = &onRatio;
    loop.rig.app().setPieceHook(OnRatio::afterPiece);
    // The extraction demand enabled from the service tool: the pressure side held, the limiter is
    // enabled, and the instant transfer takes the factor to 1.
    loop.rig.write("IFACE_IN_EXT_DMD.ENB.IN", true);
    loop.rig.passes(kR160, 2);
    loop.rig.write("IFACE_IN_EXT_DMD.ENB.IN", false);
    loop.passes10(1000);  // the limiter settles the loop
    ASSERT_TRUE(loop.rig.getBool("RATIO_XFER.RATIO_XFER.P_LIM_1")) << "on the limiter";
    lastHp = hp();
    lastLp = lp();
    loop.onPass = [&](const LoopSample&) { watch(); };
    // The alternative modes a mechanical drive can use: speed with inlet or exhaust.
    loop.rig.write("IFACE_IN_RATIO.USE_ALT_MODES.IN", true);
    for (const char* use : {"IFACE_IN_INL.USE_INL.B_NAME", "IFACE_IN_EXH.USE_EXH.B_NAME"}) loop.standIn(use, true);
    // The inlet function a controller, as the steam map makes it: as a limiter it would count as
    // disabled for the modes.
    loop.standIn("IFACE_IN_INL.INL_CTRL_EN.B_NAME", true);
    // The inlet and exhaust controllers configured, as a stored configuration leaves their lists.
    for (const std::string sheet : {"CNFG_INLET", "CNFG_EXHAUST"}) {
      loop.rig.write(sheet + ".CONFIG_B.IN_1", true);
      loop.rig.setBool(sheet + ".CONFIG_B.LIST_1", true);
    }
    // Inlet and exhaust pressure transmitters on analog inputs 1 and 2, as a stored configuration
    // leaves them.
    for (const auto& [input, function] : {std::pair{1, kInletPressure}, std::pair{2, kExhaustPressure}}) {
      const std::string channel = "CNFG_AI.AI_0" + std::to_string(input);
      const std::string sheet = appclock::instanceSheet(channel);
      loop.rig.setInt(appclock::pinVariable(channel + ".FUNCT_C"), function);
      loop.rig.setInt(sheet + ".FUN_NUM.TUNE", function);
      loop.rig.setInt(sheet + ".FUN_NUM.SAMP_ITUNE", function);
    }
    loop.rig.passes(kR160, 3);
  }
  void TearDown() override {
    loop.onPass = nullptr;
    OnRatio::active = nullptr;
    OnRatio::slowReleased = false;
  }

  float lpLimiter() { return loop.rig.getReal("IFACE_OUT_VLV.LP_LMT_LAGGED.A_NAME"); }
  float lpLimiterLowered() { return loop.rig.getReal("K_VALS.LP_EA_0.CALCULATE") - kLpLimiterMargin; }
  // The operator's lower command on the LP valve limiter, held until the limiter stands well below
  // the map's LP position.
  bool lowerLpLimiter() {
    bool lowered = false;
    for (int press = 0; press < 3 && !lowered; ++press) {  // a lower command lasts at most 60 s
      loop.rig.write("IFACE_IN_VLV.LP_RSE_LWR.IN_2", true);
      lowered = loop.passesUntil(6000, [&] { return lpLimiter() < lpLimiterLowered(); });
      loop.rig.write("IFACE_IN_VLV.LP_RSE_LWR.IN_2", false);
      loop.rig.passes(kR160, 1);
    }
    return lowered;
  }

  float hp() { return loop.rig.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"); }
  float lp() { return loop.lpDemand(); }
  int mode() { return loop.rig.getInt("RATIO_LIM.MODE_I.I_SW"); }
  void watch() {
    BoardRig& r = loop.rig;
    largestHpStep = std::max(largestHpStep, std::fabs(hp() - lastHp));
    largestLpStep = std::max(largestLpStep, std::fabs(lp() - lastLp));
    lastHp = hp();
    lastLp = lp();
    if (hp() > r.getReal("RATIO_LIM.HP_MAX.LSS_BUS") || hp() < r.getReal("RATIO_LIM.HP_MIN_LIFT.A_SW") ||
        lp() > r.getReal("RATIO_LIM.LP_MAX.A_LIMITER") || lp() < r.getReal("RATIO_LIM.LP_MIN.A_LIMITER"))
      ++outsideLimits;
  }
  // An operator's request on the ratio interface, high for two 80 ms passes: its tunable where
  // the interface is written, else the request signal itself.
  void request(const std::string& block) {
    const std::string signal = "IFACE_IN_RATIO." + block + ".B_NAME";
    for (bool on : {true, false}) {
      if (ExtractionLoop::pending(signal))
        loop.rig.setBool(signal, on);
      else
        loop.rig.write("IFACE_IN_RATIO." + block + ".IN", on);
      if (on) loop.rig.passes(kR80, 2);
    }
  }
  bool toMode(int wanted) {
    if (wanted == 0) {
      request("MODE_0_REQ");
    } else {
      if (ExtractionLoop::pending("IFACE_IN_RATIO.MODE_SEL.I_NAME"))
        loop.rig.setInt("IFACE_IN_RATIO.MODE_SEL.I_NAME", wanted);
      else
        loop.rig.writeInt("IFACE_IN_RATIO.MODE_SEL.IN", wanted);
      loop.rig.passes(kR160, 2);
      request("ALT_MODE_REQ");
    }
    return loop.passesUntil(500, [&] { return mode() == wanted; });
  }
  // Into each alternative mode and back to mode 0, a while in each; the mode 0 of the limiter
  // first with the LP valve in play.
  void throughModes(std::initializer_list<int> alternatives) {
    ASSERT_EQ(mode(), 0);
    ASSERT_GT(lp(), 1.0f) << "the LP valve in play";
    for (int alternative : alternatives) {
      ASSERT_TRUE(toMode(alternative)) << "mode " << alternative;
      loop.passes10(300);
      EXPECT_EQ(mode(), alternative);
      speedInControl.push_back(loop.rig.getBool("IFACE_OUT_RATIO.S_CTRL_MODE.B_NAME"));
      ASSERT_TRUE(toMode(0)) << "back from mode " << alternative;
      loop.passes10(300);
    }
  }
  std::vector<bool> speedInControl;  // in each alternative mode

  void expectWithinLimitsAndWithoutAStep() {
    EXPECT_EQ(outsideLimits, 0);
    EXPECT_LE(largestHpStep, kNoStep);
    EXPECT_LE(largestLpStep, kNoStep);
  }
  void expectSpeedHeld() {
    const float gap =
        loop.rig.getReal("MPU.TURB_SPD.A_NAME") - loop.rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME");
    EXPECT_LE(std::fabs(gap), 15.0f) << "the speed held through the mode changes";
  }
};

using RatioModesLoop = RatioModesLoopOn<ExtractionLoop>;
using GeneratorRatioModesLoop = RatioModesLoopOn<GeneratorLoop>;

TEST_F(RatioModesLoop, SpeedWithInletOrExhaustAndBackKeepsBothDemandsWithinTheirLimitsAndWithoutAStep) {
  throughModes({1, 3});
  EXPECT_EQ(speedInControl, (std::vector<bool>{true, true}));
  expectWithinLimitsAndWithoutAStep();
  expectSpeedHeld();
}

// Off the limiter, full decoupling hands the LP valve to the extraction demand (speed with the
// extraction demand) or to the exhaust controller (speed with exhaust), and gives it back.
TEST_F(RatioModesLoop, DecoupledSpeedWithExtractionDemandOrExhaustAndBackKeepsBothDemandsWithinTheirLimitsAndWithoutAStep) {
  onRatio.decoupling = true;
  loop.rig.app().setTickHook(OnRatio::onTick);
  // The extraction controller kept disabled by its spare disable: the decoupled modes hand the LP
  // valve to the extraction demand or the exhaust controller, not to it.
  loop.rig.write("EXT_ENBL.OR_DISABLE.IN_6", true);
  loop.rig.write("RATIO_ENBL.OR_DISABLE.IN_2", true);
  // The extraction demand disabled from the service tool as well, as it was before the limiter.
  loop.rig.write("IFACE_IN_EXT_DMD.DIS.IN", true);
  loop.rig.passes(kR160, 2);
  loop.rig.write("IFACE_IN_EXT_DMD.DIS.IN", false);
  ASSERT_TRUE(loop.passesUntil(3000, [&] { return !loop.rig.getBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME"); }))
      << "off the limiter";
  // Off the limiter the extraction demand goes to its initial value, and once it is there the LP
  // valve limiter snaps to just below the LP valve's position and strokes open as at a start; the
  // operator lowers it again. Fully decoupled the LP valve follows the demand itself; coupled the
  // demand is the map's P, which takes the LP valve down as it rises, so the operator raises the
  // demand until the two meet.
  ASSERT_TRUE(loop.passesUntil(1000, [&] { return lpLimiter() > lpLimiterLowered(); }))
      << "the LP valve limiter back at the LP valve";
  ASSERT_TRUE(lowerLpLimiter()) << "the LP valve limiter lowered again";
  loop.passes10(300);
  ASSERT_EQ(mode(), 0);
  loop.rig.write("IFACE_IN_EXT_DMD.RSE_LWR.IN_1", true);  // raise
  ASSERT_TRUE(loop.passesUntil(6000, [&] { return loop.rig.getReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME") >= lp(); }))
      << "the extraction demand raised to the LP valve's position";
  loop.rig.write("IFACE_IN_EXT_DMD.RSE_LWR.IN_1", false);
  loop.passes10(100);
  loop.rig.write("IFACE_IN_EXT_DMD.USE_FULL_DECUP.IN", true);
  for (const auto& [exhaust, decoupled] : {std::pair{false, 7}, std::pair{true, 8}}) {
    loop.rig.write("IFACE_IN_VLV.DCPL_EXH.IN", exhaust);
    loop.rig.write("IFACE_IN_EXT_DMD.ENA_FULL_DECUP.IN", true);
    ASSERT_TRUE(loop.passesUntil(300, [&] { return mode() == decoupled; })) << "mode " << decoupled;
    loop.passes10(300);
    EXPECT_EQ(mode(), decoupled);
    EXPECT_TRUE(loop.rig.getBool("IFACE_OUT_RATIO.S_CTRL_MODE.B_NAME")) << "mode " << decoupled;
    if (!exhaust) {
      EXPECT_EQ(lp(), loop.rig.getReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME")) << "the LP valve on the demand";
    }
    loop.rig.write("IFACE_IN_EXT_DMD.ENA_FULL_DECUP.IN", false);
    ASSERT_TRUE(loop.passesUntil(300, [&] { return mode() == 0; })) << "back from mode " << decoupled;
    loop.passes10(300);
  }
  expectWithinLimitsAndWithoutAStep();
  expectSpeedHeld();
}

// On line the grid holds the speed, and the modes that pair two process controllers take both
// valves off the speed loop.
TEST_F(GeneratorRatioModesLoop, ProcessPairsOnLineAndBackKeepBothDemandsWithinTheirLimitsAndWithoutAStep) {
  throughModes({2, 4, 5});
  EXPECT_EQ(speedInControl, (std::vector<bool>{false, false, false}));
  expectWithinLimitsAndWithoutAStep();
}

}  // namespace
