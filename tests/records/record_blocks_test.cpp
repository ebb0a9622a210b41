// The PID blocks of a small application: their records wired at start-up, their inputs
// filled before each call by the generated pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/blocks/pidrecords.h"
#include "tests/support/harness.h"

namespace {

constexpr int kR20 = 1, kR80 = 3;

struct RecordBlocks : ::testing::Test {
  AppHarness app;
  float pid() { return app.getReal("LOOP.PID.PID_2"); }
};

// The 20 ms PID on a process with dead time: the set point is reached, and while the error holds
// still its own integral action moves the output at P x I x error per second, its group's period.
TEST_F(RecordBlocks, ThePidRunsAtItsGroupsPeriodAndSettlesTheLoop) {
  app.setBool("PLANT.SEL.B_NAME", true);
  app.setReal("PLANT.SP.A_NAME", 21.0f);
  app.setReal("PLANT.PV.A_NAME", 20.0f);
  for (int k = 0; k < 100; ++k) {
    app.runPass(kR20);
    app.setReal("PLANT.FDBK.A_NAME", pid());
  }
  const float before = pid();
  for (int k = 0; k < 50; ++k) {
    app.runPass(kR20);
    app.setReal("PLANT.FDBK.A_NAME", pid());
  }
  EXPECT_NEAR(pid() - before, 2.0f * 1.5f * 1.0f, 0.05f);

  Fopdt plant(1.0, 2.0, 0.2, 0.02, pid(), 20.0);
  app.setReal("PLANT.SP.A_NAME", 30.0f);
  for (int k = 0; k < 1500; ++k) {
    app.setReal("PLANT.PV.A_NAME", static_cast<float>(plant.value()));
    app.runPass(kR20);
    app.setReal("PLANT.FDBK.A_NAME", pid());
    plant.step(pid());
  }
  EXPECT_NEAR(plant.value(), 30.0, 0.05);
}

TEST_F(RecordBlocks, TheThresholdModeWrittenOnTheSheetTakesAFarAwayPidOutOfTheSelect) {
  app.setReal("PLANT.SP.A_NAME", 30.0f);
  app.setReal("PLANT.PV.A_NAME", 20.0f);
  app.setReal("PLANT.FDBK.A_NAME", 40.0f);
  app.runPass(kR20);
  EXPECT_EQ(pid(), 101.0f);
  app.setBool("PLANT.SEL.B_NAME", true);
  app.runPass(kR20);
  EXPECT_LE(pid(), 100.0f);
}

TEST_F(RecordBlocks, AWiredGainIsHeldToItsRangeATunableOneIsNot) {
  app.setReal("PLANT.SP.A_NAME", 30.0f);
  app.setReal("PLANT.PV.A_NAME", 20.0f);
  app.setReal("PLANT.FDBK.A_NAME", 40.0f);
  for (int k = 0; k < 5; ++k) app.runTicks(16);  // the movers carry the 20 ms values to the 80 ms group
  // A raw integral gain of 0 leaves no proportional action: the output is the applied demand.
  EXPECT_EQ(app.getReal("LOOP.OPTI_T.PID_OPTI"), 40.0f);
  // Held at 1e-5 it acts with P x S_D_R on the error.
  EXPECT_GT(app.getReal("LOOP.OPTI_W.PID_OPTI"), 40.0f);
  // Unwired: always selected, so far from its set point it is limited, never pushed out; and no
  // droop in its error.
  app.setReal("PLANT.SP.A_NAME", 90.0f);
  for (int k = 0; k < 5; ++k) app.runTicks(16);
  EXPECT_EQ(app.getReal("LOOP.OPTI_W.PID_OPTI"), 100.0f);
  EXPECT_EQ(app.getReal("LOOP.OPTI_W.PROC_ERR"), 70.0f);
}

}  // namespace
