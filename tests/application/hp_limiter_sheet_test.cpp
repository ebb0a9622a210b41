// Sheets HP_LIMTER and HPLM: the HP valve limiter ramp and the chart that gives its mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

const std::string kRamp = "HP_LIMTER.HP_RAMP.RAMP";
// Both written and read back by the tests: the module itself puts the last accepted position here
// when a refused entry times out.
const std::string kEntry = "HP_LIMTER.ENTR_HP_LIM_SP.TUNE";

// True while the HPLM chart stands in the named step: A00 is off, A01 the stroke by hand, A02 the
// automatic stroke. The chart runs in the 160 ms group, so a change shows only after a pass of
// that group.
bool step(AppHarness& app, const std::string& name) { return app.getBool("HPLM." + name + ".SFC_STEP"); }

// A unit at standstill with the configuration's limits: maximum 101 (no start maximum), slow rate
// 5 %/s, so 0.4 % per 80 ms pass.
struct Limiter : ::testing::Test {
  AppHarness app;
  // These words are globals outside the harness. They are saved when the fixture is constructed,
  // not in SetUp, so a test that calls SetUp again does not overwrite the saved values with its
  // own.
  std::uint32_t savedRunWord = AllRgExecutedwMMM, savedMaster = VmeMasterController;
  void SetUp() override {
    AllRgExecutedwMMM = 0;
    VmeMasterController = 1;  // the lag behind the limiter runs only in the controller in charge
    setPowerUpTrip(app, false);  // no power-up trip: the unit may start
    acceptContacts(app);
    commissionSpeeds(app);
    setStartMode(app, 2);
    app.setReal("IFACE_IN_VLV.VLV_LIM_MAX.IN", 101.0f);
    app.setReal("IFACE_IN_VLV.LIM_MAX_AT_START.IN", 101.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", 5.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 5.0f);
    runPasses(app, kR160, 3);
  }
  void TearDown() override {
    AllRgExecutedwMMM = savedRunWord;
    VmeMasterController = savedMaster;
  }

  // A start command of the given kind, held long enough for the 160 ms chart to see it.
  void start(bool semiAutomatic) {
    setStartMode(app, semiAutomatic ? 3 : 2);
    runPasses(app, kR160, 2);
    // A failed ASSERT here leaves only this helper, not the calling test, so callers check the
    // step they expect for themselves.
    ASSERT_TRUE(serviceStart(app));
    // Stops as soon as the chart leaves the off step, so that little of the stroke has run when
    // the caller starts measuring.
    for (int n = 0; n < 3 && step(app, "A00_STEP"); ++n) runPasses(app, kR160, 1);
  }
  // Confirms the entered position, as the operator's "tuned" command does.
  void confirmEntry(float position) {
    app.setReal(kEntry, position);
    runPasses(app, kR80, 1);
    app.setBool("IFACE_IN_VLV.TUNED_OK.IN", true);
    runPasses(app, kR160, 2);
    app.setBool("IFACE_IN_VLV.TUNED_OK.IN", false);
    runPasses(app, kR160, 2);
  }
};

TEST_F(Limiter, ARaiseContactInTheOffStepDoesNotMoveTheLimiter) {
  ASSERT_TRUE(step(app, "A00_STEP"));
  setContact(app, 30, true);
  runPasses(app, kR80, 10);
  // The contact has arrived, but the raise it asks for is withheld; without this check, a ramp at
  // 0 could just mean an unseen contact.
  EXPECT_TRUE(app.getBool("HP_LIMTER.OPN_LMTR.OR"));
  EXPECT_FALSE(app.getBool("HP_LIMTER.RAISE.OR"));
  EXPECT_EQ(app.getReal(kRamp), 0.0f);
  EXPECT_TRUE(step(app, "A00_STEP"));
}

TEST_F(Limiter, SemiAutomaticStartStrokesByHandAutomaticStartOpensAtTheSlowRate) {
  start(true);
  EXPECT_TRUE(step(app, "A01_STEP"));
  EXPECT_FALSE(step(app, "A00_STEP"));
  runPasses(app, kR80, 10);
  EXPECT_EQ(app.getReal(kRamp), 0.0f) << "the manual stroke waits for the operator";

  // The second half needs a fresh unit at standstill, and the reset harness has to be commissioned
  // again.
  app.reset();
  SetUp();
  start(false);
  ASSERT_TRUE(step(app, "A02_STEP"));
  // The reference is taken once the ramp is under way, so the difference is ten full steps: 10 x
  // 0.4 = 4.0 %.
  runPasses(app, kR80, 1);
  const float before = app.getReal(kRamp);
  runPasses(app, kR80, 10);
  EXPECT_NEAR(app.getReal(kRamp) - before, 4.0f, 1e-4f);
  EXPECT_TRUE(app.getBool("HP_LIMTER.HP_RAMP.MOVING_UP"));
  runPasses(app, kR80, 260);  // 101 % at 0.4 % a pass
  EXPECT_EQ(app.getReal(kRamp), 101.0f);
  EXPECT_TRUE(app.getBool("HP_LIMTER.HP_RAMP.P_LIM_3"));
  EXPECT_TRUE(step(app, "A01_STEP")) << "at the maximum the automatic stroke hands over to the operator";
}

TEST_F(Limiter, AnOperatorLowerTakesTheAutomaticStrokeOverAtOnce) {
  start(false);
  runPasses(app, kR80, 50);
  const float top = app.getReal(kRamp);
  ASSERT_GT(top, 10.0f);
  serviceWrite(app, "IFACE_IN_VLV", "RSE_LWR.IN_2");
  float before = top;
  // The service write takes time to arrive and the automatic stroke goes on raising meanwhile.
  // Following it pass by pass leaves in before the position just ahead of the pass in which the
  // lower takes effect.
  while (!app.getBool("IFACE_IN_VLV.VLIM_LWR.B_NAME")) {
    before = app.getReal(kRamp);
    runPasses(app, kR80, 1);
  }
  EXPECT_NEAR(app.getReal(kRamp), before - 0.4f, 1e-4f) << "down at the slow rate in the pass it arrives";
  EXPECT_TRUE(app.getBool("HP_LIMTER.HP_RAMP.MOVING_DN"));
  runPasses(app, kR160, 1);
  EXPECT_TRUE(step(app, "A01_STEP"));
  runPasses(app, kR80, 100);
  EXPECT_EQ(app.getReal(kRamp), 0.0f);
}

TEST_F(Limiter, EnteredPositionIsValidFromZeroToTheMaximumInForce) {
  struct Case {
    float entry;
    bool invalid;
  } cases[] = {{0.0f, false}, {50.0f, false}, {101.0f, false}, {101.5f, true}, {120.0f, true}, {-0.5f, true}};
  // Each row lasts one 80 ms pass, so the refused entries are gone long before the three-second
  // revert could replace them.
  for (const Case& c : cases) {
    app.setReal(kEntry, c.entry);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getBool("HP_LIMTER.INVALID_SP.OR"), c.invalid) << c.entry;
    EXPECT_EQ(app.getBool("HP_LIMTER.GOTO_CMD.AND"), false) << "nothing goes without the confirmation";
  }
}

TEST_F(Limiter, MinusOneIsKeptByTheTunableButRefusedAsAPosition) {
  // With the run word set, the tunable applies its own limit, which is separate from the position
  // check: -1 gets through to SAMP_TUNE yet is no valid position, while -5 gets no further than
  // -1.
  AllRgExecutedwMMM = 1;
  app.setReal(kEntry, -1.0f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("HP_LIMTER.ENTR_HP_LIM_SP.SAMP_TUNE"), -1.0f);
  EXPECT_TRUE(app.getBool("HP_LIMTER.INVALID_SP.OR"));
  app.setReal(kEntry, -5.0f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("HP_LIMTER.ENTR_HP_LIM_SP.SAMP_TUNE"), -1.0f);
  EXPECT_TRUE(app.getBool("HP_LIMTER.ENTR_HP_LIM_SP.LIMITED"));
}

TEST_F(Limiter, GoToTheEnteredPositionAndARefusedEntryRevertsAfterThreeSeconds) {
  start(true);  // manual stroke
  app.setReal("HP_LIMTER.ENTRD_RATE.TUNE", 10.0f);
  confirmEntry(30.0f);
  EXPECT_TRUE(app.getBool("HP_LIMTER.H_SER_LAT.LATCH_R"));
  // 30 % at 0.8 % a pass takes 38 passes, so 60 leave room for arrival and for the latch to drop.
  runPasses(app, kR80, 60);  // 0.8 % a pass at the entered rate
  EXPECT_EQ(app.getReal(kRamp), 30.0f);
  EXPECT_FALSE(app.getBool("HP_LIMTER.H_SER_LAT.LATCH_R")) << "the go-to ends on arrival";

  app.setReal(kEntry, 120.0f);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("HP_LIMTER.INVALID_SP.OR"));
  runPasses(app, kR80, 30);  // 2.4 s
  EXPECT_EQ(app.getReal(kEntry), 120.0f);
  // The two waits bracket the delay: 31 passes are 2.48 s, still before the revert, and 41 are
  // 3.28 s, past it.
  runPasses(app, kR80, 10);
  EXPECT_EQ(app.getReal(kEntry), 30.0f) << "the last accepted position";
  EXPECT_FALSE(app.getBool("HP_LIMTER.INVALID_SP.OR"));
  EXPECT_EQ(app.getReal(kRamp), 30.0f) << "a refused entry never moves the limiter";
}

TEST_F(Limiter, ALowerRequestEndsAGoToAndLowersAtTheSlowRate) {
  start(true);
  app.setReal("HP_LIMTER.ENTRD_RATE.TUNE", 10.0f);
  confirmEntry(50.0f);
  // 50 % would need 63 passes, so the go-to is still under way when the lower comes.
  runPasses(app, kR80, 20);
  ASSERT_TRUE(app.getBool("HP_LIMTER.H_SER_LAT.LATCH_R"));
  const float before = app.getReal(kRamp);

  app.setBool("HP_LIMTER.CLOSE.IN_2", true);
  runPasses(app, kR80, 1);
  EXPECT_NEAR(app.getReal(kRamp), before - 0.8f, 1e-4f) << "the latch still holds the entered rate";
  // The latch drops one pass after the request, so the steps are 0.8 % and then 0.4 %, 1.2 % in
  // all.
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("HP_LIMTER.H_SER_LAT.LATCH_R"));
  EXPECT_NEAR(app.getReal(kRamp), before - 1.2f, 1e-4f);
  runPasses(app, kR80, 100);
  EXPECT_EQ(app.getReal(kRamp), 0.0f);
}

TEST_F(Limiter, AShutdownClosesTheLimiterInOnePassUnlessInShutdownWarmUp) {
  start(false);
  runPasses(app, kR80, 50);
  ASSERT_GT(app.getReal(kRamp), 10.0f);
  app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // input 1 open: a trip, latched in the next 10 ms pass
  runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal(kRamp), 0.0f) << "closed in one pass";
  runPasses(app, kR160, 2);
  EXPECT_TRUE(step(app, "A00_STEP"));
  runPasses(app, kR80, 5);
  EXPECT_EQ(app.getReal(kRamp), 0.0f) << "OFF does not raise";

  // The warm-up is possible only during a shutdown with the speed under its limit: the service
  // tool switches it on, the operator opens the limiter by hand, and a further trip leaves it.
  ASSERT_TRUE(selectShutdownWarmUp(app));
  // The chart is still in its off step, where this contact normally moves nothing; the warm-up is
  // what lets it raise the limiter.
  setContact(app, 30, true);
  for (int n = 0; n < 200 && app.getReal(kRamp) <= 10.0f; ++n) runPasses(app, kR80, 1);
  setContact(app, 30, false);
  // The ramp must be at rest before its position is recorded, because it is later compared
  // exactly.
  runPasses(app, kR80, 2);
  const float open = app.getReal(kRamp);
  ASSERT_GT(open, 10.0f);
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  runPasses(app, kR80, 6);
  EXPECT_EQ(app.getReal(kRamp), open) << "in warm-up a shutdown neither closes nor lowers it";
  EXPECT_TRUE(step(app, "A00_STEP"));
}

// The larger of the entered rate and the slow rate plus one is taken, then held to the low limit.
// With both at 1, the second input wins with 2 and the result is raised to 5, so SEL_2 and
// LO_LIM_I are both true.
TEST_F(Limiter, TrackingRateIsFasterThanTheSlowRateAndWithinFiveToTwoHundred) {
  struct Case {
    float slow, entered;
    bool allGroupsRan;
    float track;
    bool secondWins, atLowLimit;
  } cases[] = {
      {5.0f, 2.0f, false, 6.0f, true, false},     // the slow rate plus one wins
      {5.0f, 50.0f, false, 50.0f, false, false},  // a faster entered rate wins
      {1.0f, 1.0f, false, 5.0f, true, true},      // never below 5
      {5.0f, 250.0f, true, 100.0f, false, false}, // the entered rate is held at 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    AllRgExecutedwMMM = c.allGroupsRan ? 1 : 0;
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", c.slow);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", c.slow);
    app.setReal("HP_LIMTER.ENTRD_RATE.TUNE", c.entered);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("HP_LIMTER.TRACK_RATE.HSS_BUS"), c.track);
    EXPECT_EQ(app.getBool("HP_LIMTER.TRACK_RATE.SEL_2"), c.secondWins);
    EXPECT_EQ(app.getBool("HP_LIMTER.TRACK_RATE.LO_LIM_I"), c.atLowLimit);
    // This holds because the one row that sets the run word also enters a rate above 100; a row
    // with the word set and a rate within limits would need its own expectation.
    EXPECT_EQ(app.getBool("HP_LIMTER.ENTRD_RATE.LIMITED"), c.allGroupsRan);
  }
}

}  // namespace
