// The 160 ms pieces that the message tasks compute on other modules' sheets: the entry into full
// decoupling of the extraction demand, and the main sheet's I/O-lock request and identification.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Forced by its tunable, full decoupling stays entered after the force is withdrawn, until a
// reason to leave it (here the option switched off) comes. The transfer onto the ratio limiter,
// the other reason, cannot start while the demand runs decoupled.
TEST(FullDecoupling, AForcedEntryHoldsUntilAReasonToLeave) {
  InCharge inCharge;
  AppHarness app;
  app.setBool("IFACE_IN_EXT_DMD.ENA_FULL_DECUP.IN", true);
  app.setBool("IFACE_IN_EXT_DMD.USE_FULL_DECUP.IN", true);
  app.setBool("IFACE_IN_EXT_DMD.EXT_NOT_ACTIVE.NOT", false);  // extraction active
  app.setBool("EXT_DMD_ACTIVE.ENTER_FULL.IN_2", true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("EXT_DMD_ACTIVE.ENTER_FULL.B_ACTION"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_EXT_DMD.F_DECUP_MODE.B_NAME"));
  app.setBool("EXT_DMD_ACTIVE.ENTER_FULL.IN_2", false);
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("EXT_DMD_ACTIVE.ENTER_FULL.B_ACTION"));
  EXPECT_FALSE(bringOnRatio(app)) << "no transfer while decoupled";
  app.setBool("IFACE_IN_EXT_DMD.USE_FULL_DECUP.IN", false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("EXT_DMD_ACTIVE.ENTER_FULL.B_ACTION"));
  EXPECT_FALSE(app.getBool("IFACE_OUT_EXT_DMD.F_DECUP_MODE.B_NAME"));
}

// The I/O-lock request rises 2 s after the lock latch and falls 7 s after its release (at 0.16 s
// a pass); the identification and the screen-saver delay, a year while the saver is disabled.
TEST(MainSheet, IoLockRequestDelaysAndIdentification) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("MASTER.ZED_PN.S_NAME"), "6402-1183");
  EXPECT_EQ(app.getText("MASTER.QT_PN.S_NAME"), "6402-1190");
  EXPECT_EQ(app.getText("MASTER.ZED_REV.S_NAME"), "1.04");
  EXPECT_EQ(app.getReal("MASTER.PART_NUMBER.A_NAME"), 64021184.0f);
  EXPECT_EQ(app.getInt("MASTER.SS_OVRD.I_SW"), 14400);
  app.setBool("MASTER.DISABL_SS.B_NAME", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("MASTER.SS_OVRD.I_SW"), 31536000);

  const struct {
    bool latch;
    float seconds;
  } edges[] = {{true, 2.0f}, {false, 7.0f}};
  for (const auto& e : edges) {
    app.setBool("MASTER.LOCK_IO.LATCH", e.latch);
    int passes = 0;
    while (app.getBool("MASTER.IOLOCK_CMD.B_NAME") != e.latch && passes < 100) {
      runPasses(app, kR160, 1);
      ++passes;
    }
    // It changes in the pass whose starting time has reached the delay: the first pass starts at 0.
    EXPECT_EQ(passes, timerPasses(e.seconds, 0.16f) + 1) << e.latch;
  }
}

}  // namespace
