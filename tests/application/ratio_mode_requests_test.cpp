// The 80 ms blocks that tell the 10 ms mode requests which loops the requested ratio-limiter mode
// controls, and that abort a transfer onto the ratio limiter when its enable comes just after the
// not-normal-shutdown condition rises.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kSelector = "RATIO_MODE_REQ.MODE_SEL_I_ADD.I_ADD";

struct Flags {
  bool ext, inl, speed;
};

Flags flags(AppHarness& app) {
  return {app.getBool("RATIO_MODE_REQ.EXT_CTRL_MODE.B_MUX_N_1"), app.getBool("RATIO_MODE_REQ.INL_CTRL_MODE.B_MUX_N_1"),
          app.getBool("RATIO_MODE_REQ.S_CTRL_MODE.B_MUX_N_1")};
}

// Requested modes 0 .. 5 come as selector 1 .. 6; a selector outside that leaves the flags as they
// were, whichever mode set them.
TEST(RatioModeRequests, LoopsOfTheRequestedModeAndHeldOutsideTheTable) {
  const Flags table[] = {
      {true, false, true}, {false, true, true},  {true, true, false},
      {false, false, true}, {true, false, false}, {false, true, false},
  };
  AppHarness app;
  HeldValues held(app);
  for (std::int32_t mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE("requested mode " + std::to_string(mode));
    held.hold(kSelector, mode + 1);
    runPasses(app, kR80, 1);
    const Flags f = flags(app);
    EXPECT_EQ(f.ext, table[mode].ext);
    EXPECT_EQ(f.inl, table[mode].inl);
    EXPECT_EQ(f.speed, table[mode].speed);
    for (std::int32_t outside : {0, 7}) {
      held.hold(kSelector, outside);
      runPasses(app, kR80, 2);
      const Flags kept = flags(app);
      EXPECT_EQ(kept.ext, table[mode].ext) << "selector " << outside;
      EXPECT_EQ(kept.inl, table[mode].inl) << "selector " << outside;
      EXPECT_EQ(kept.speed, table[mode].speed) << "selector " << outside;
      held.hold(kSelector, mode + 1);
    }
  }
}

// Transfer state held, the not-normal-shutdown condition rising as the next 80 ms pass begins.
struct AbortRig {
  AppHarness app;
  HeldValues held{app};
  explicit AbortRig(bool transferring) {
    held.hold("RATIO_ENBL.NOT_NSD.NOT", false);
    held.hold("RATIO_ENBL.PLS_ON.B_ACTION", false);
    held.hold("IFACE_OUT_RATIO.TRANSFERING.B_NAME", transferring);
    runPasses(app, kR80, 2);
    held.hold("RATIO_ENBL.NOT_NSD.NOT", true);
  }
};

// The not-normal-shutdown pulse lasts 0.32 s, four 80 ms passes in float32; an enable pulse during
// a transfer aborts it only inside that pulse. A condition that stays up does not pulse again.
TEST(RatioModeRequests, TransferAbortOnlyWithinThePulseAfterTheConditionRises) {
  const int pulsePasses = timerPasses(0.32f, 0.08f);
  ASSERT_EQ(pulsePasses, 4);
  for (int enablePass = 1; enablePass <= pulsePasses + 1; ++enablePass) {
    SCOPED_TRACE("enable in pass " + std::to_string(enablePass));
    AbortRig rig(true);
    int pulse = 0, aborts = 0;
    for (int pass = 1; pass <= pulsePasses + 3; ++pass) {
      rig.held.hold("RATIO_ENBL.PLS_ON.B_ACTION", pass == enablePass);
      runPasses(rig.app, kR80, 1);
      pulse += rig.app.getBool("RATIO_XFER.NOT_NSD_DELAY.ONE_SHOT") ? 1 : 0;
      aborts += rig.app.getBool("RATIO_XFER.NSD_ABORT.AND") ? 1 : 0;
    }
    EXPECT_EQ(pulse, pulsePasses);
    EXPECT_EQ(aborts, enablePass <= pulsePasses ? 1 : 0);
  }
  // Without a transfer under way the enable aborts nothing.
  AbortRig idle(false);
  idle.held.hold("RATIO_ENBL.PLS_ON.B_ACTION", true);
  EXPECT_EQ(passesWith(idle.app, kR80, 3, "RATIO_XFER.NSD_ABORT.AND"), 0);
  EXPECT_TRUE(idle.app.getBool("RATIO_XFER.NOT_NSD_DELAY.ONE_SHOT"));
}

}  // namespace
