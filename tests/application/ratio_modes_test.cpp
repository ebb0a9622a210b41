// Sheets RATIO_MODE and RATIO_MODE_REQ: the pulses as controllers enter and leave control, what
// forces mode 0, the availability of the selected mode and the mode commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The limiter's mode as the block leaves it; the multiplexers read it a pass later.
constexpr const char* kMode = "RATIO_LIM.RATIO_LIM2.MODE";

// One 0.32 s pulse per controller as it comes into or goes out of control: 33 passes of 0.01 s in
// float32. A change from mode 1 to 3 swaps inlet for exhaust and leaves speed in control.
TEST(RatioModes, EachControllerGetsOnePulseAsItEntersOrLeavesControl) {
  const char* const pulses[] = {"EXH_CTRL_MODE_OFF_OS", "EXH_CTRL_MODE_ON_OS", "EXT_CTRL_MODE_OFF_OS",
                                "EXT_CTRL_MODE_ON_OS",  "INL_CTRL_MODE_OFF_OS", "INL_CTRL_MODE_ON_OS",
                                "S_CTRL_MODE_OFF_OS",   "S_CTRL_MODE_ON_OS"};
  const struct {
    std::int32_t from, to;
    const char* expected[2];
  } changes[] = {
      {0, 3, {"EXH_CTRL_MODE_ON_OS", "EXT_CTRL_MODE_OFF_OS"}},
      {3, 0, {"EXH_CTRL_MODE_OFF_OS", "EXT_CTRL_MODE_ON_OS"}},
      {0, 2, {"INL_CTRL_MODE_ON_OS", "S_CTRL_MODE_OFF_OS"}},
      {2, 0, {"INL_CTRL_MODE_OFF_OS", "S_CTRL_MODE_ON_OS"}},
      {1, 3, {"INL_CTRL_MODE_OFF_OS", "EXH_CTRL_MODE_ON_OS"}},
  };
  const int pulse = timerPasses(0.32f, 0.01f);
  ASSERT_EQ(pulse, 33);
  for (const auto& c : changes) {
    AppHarness app;
    HeldValues limiter(app);
    limiter.hold(kMode, c.from);
    runPasses(app, kR10, 3 * pulse);  // the start's pulses are over
    limiter.hold(kMode, c.to);
    int on[8] = {};
    for (int n = 0; n < 2 * pulse; ++n) {
      runPasses(app, kR10, 1);
      for (int k = 0; k < 8; ++k) on[k] += app.getBool(std::string("RATIO_MODE.") + pulses[k] + ".ONE_SHOT") ? 1 : 0;
    }
    for (int k = 0; k < 8; ++k) {
      const bool expected = pulses[k] == std::string(c.expected[0]) || pulses[k] == std::string(c.expected[1]);
      EXPECT_EQ(on[k], expected ? pulse : 0) << c.from << " to " << c.to << ": " << pulses[k];
    }
  }
}

// A failed pressure input forces mode 0 only while its controller is in control, and a map error
// only while the limiter is in the mode of the error.
TEST(RatioModes, FaultsForceModeZeroOnlyInTheirOwnMode) {
  const struct {
    std::int32_t mode;
    const char* fault;
    const char* flag;
    bool forced;
  } cases[] = {
      {3, "IFACE_IN_EXH.EXH_PV_FLT.B_NAME", "EXH_PV_FLT.AND", true},
      {1, "IFACE_IN_EXH.EXH_PV_FLT.B_NAME", "EXH_PV_FLT.AND", false},
      {1, "IFACE_IN_INL.INL_PV_FLT.B_NAME", "INL_PV_FLT.AND", true},
      {2, "CNFG_CHECK_MAP.MODE4_ERROR_AND.AND", "ALT_MODE_MAP_ERROR.OR", false},
      {4, "CNFG_CHECK_MAP.MODE4_ERROR_AND.AND", "ALT_MODE_MAP_ERROR.OR", true},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues limiter(app);
    limiter.hold(kMode, c.mode);
    limiter.hold("IFACE_OUT_RATIO.MODE_Z.I_NAME", c.mode);  // the interface's copy of the mode
    limiter.hold("IFACE_IN_VLV.ANY_SD.B_NAME", false);
    limiter.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", false);  // on the limiter: off it forces mode 0
    limiter.hold(c.fault, true);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool(std::string("RATIO_MODE.") + c.flag), c.forced) << c.mode << " " << c.fault;
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.MODE_0.OR"), c.forced) << c.mode << " " << c.fault;
  }
}

// An alternative mode is offered when both its controllers are available, alternative modes are
// configured and its map is usable; modes pairing two process controllers only on generator sets.
// A request for an unavailable mode inhibits the transfer and gives no command.
TEST(RatioModes, OnlyAnAvailableModeCanBeCommanded) {
  const struct {
    std::int32_t selected;
    bool generatorSet;
    bool available;
  } cases[] = {{1, false, true}, {2, false, false}, {2, true, true}, {3, true, false}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues inputs(app);
    setGeneratorSet(app, c.generatorSet);
    contacts::setContact(app, 5, true);  // the generator breaker
    contacts::setContact(app, 6, true);  // the utility tie breaker
    inputs.hold("AI_MUX.INLET_PRESS_USED.B_NAME", true);
    inputs.hold("RATIO_XFER.XFER_NOT_COMPLETE.NOT", false);
    for (int m = 1; m <= 5; ++m)  // a usable map
      inputs.hold("CNFG_CHECK_MAP.MODE" + std::to_string(m) + "_MAP_OK.NOT", true);
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
    app.setBool("CNFG_INLET.USE_INL.B_NAME", true);
    app.setBool("IFACE_IN_INL.USE_INL.B_NAME", true);  // the inlet interface's copy of the same option
    setTurbineType(app, 1);  // the inlet function is a controller only on a steam map: a limiter counts as disabled for the modes
    inputs.hold("CNFG_EXT_DMD.USE_EXT_DMD.B_NAME", true);
    app.setBool("IFACE_IN_RATIO.USE_ALT_MODES.IN", true);
    app.setInt("IFACE_IN_RATIO.MODE_SEL.IN", c.selected);
    runPasses(app, kR160, 3);
    // The start's shutdown pulse disables the inlet controller while it lasts.
    while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR80, 1);
    runPasses(app, kR160, 1);
    const std::string row = std::to_string(c.selected) + (c.generatorSet ? " generator set" : "");
    EXPECT_EQ(app.getInt("RATIO_MODE_REQ.MODE_SEL.I_NAME"), c.selected) << row;
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.MODE_UNAVAIL.B_NAME"), !c.available) << row;
    if (!c.available) {
      EXPECT_TRUE(app.getBool("RATIO_MODE_REQ.INH_MODE_XFER.B_NAME")) << row;
    }
    app.setBool("IFACE_IN_RATIO.ALT_MODE_REQ.IN", true);
    EXPECT_EQ(passesWith(app, kR80, 6, "RATIO_MODE_REQ.ALT_MODE_CMD.B_ACTION"), c.available ? 1 : 0) << row;
    app.setBool("IFACE_IN_RATIO.ALT_MODE_REQ.IN", false);
  }
}

// In an alternative mode the selection is mode 0. A mode-0 command is one 80 ms request; it forces
// mode 0 as well unless the forcing is switched off.
TEST(RatioModes, AModeZeroCommandRequestsAndForcesUnlessForcingIsOff) {
  for (bool allow : {true, false}) {
    AppHarness app;
    HeldValues limiter(app);
    limiter.hold("RATIO_LIM.RATIO_LIM2.ALT_MODE_ACT", true);
    limiter.hold("IFACE_OUT_RATIO.MODE_0_ENABLED.B_NAME", false);
    app.setBool("RATIO_MODE_REQ.ALLOW_MODE0_FORCE.IN_2", allow);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt("RATIO_MODE_REQ.MODE_SEL.I_NAME"), 0);
    app.setBool("IFACE_IN_RATIO.MODE_0_REQ.IN", true);
    int requests = 0, forced = 0;
    for (int n = 0; n < 6; ++n) {
      runPasses(app, kR80, 1);
      requests += app.getBool("RATIO_MODE_REQ.MODE_XFER_REQ.B_NAME") ? 1 : 0;
      forced += app.getBool("RATIO_MODE_REQ.ALLOW_MODE0_FORCE.AND") ? 1 : 0;
    }
    EXPECT_EQ(requests, 1) << allow;
    EXPECT_EQ(forced, allow ? 1 : 0) << allow;
  }
}

}  // namespace
