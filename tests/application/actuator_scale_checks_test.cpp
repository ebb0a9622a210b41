// The actuator outputs' span checks and the offset's share of the span, computed in the 160 ms
// configuration piece from what each channel's faster half hands over.
#include <gtest/gtest.h>

#include <string>

#include "data/appcode.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string channel(int n, const std::string& pin) {
  return pinVariable("CNFG_ACT.ACT_0" + std::to_string(n) + "." + pin);
}

// Channel n's function and currents as its own blocks would give them (a driver function while the
// channel drives a valve, else a readout function), then the configuration pieces that read them,
// after the movers have brought the 10 ms currents over.
void runChecks(AppHarness& app, int n, int function, float ma0, float ma100, bool drives = true) {
  app.setBool("_ub" + std::to_string(7 + n) + ".DRVR_ENA.B_NAME", drives);
  app.setInt(channel(n, "FUNCT_INT_OUT"), function);
  app.setReal(channel(n, "MA_0_OUT"), ma0);
  app.setReal(channel(n, "MA_100_OUT"), ma100);
  for (int g = kR10; g < kR160; ++g) _rg_movers[g][kR160]();
  app.runPiece(kR160, 44);
  app.runPiece(kR160, 63);
}

// Only the driver functions 2, 3 and 5 have a span to check; the span is wrong when the 0 % current
// is not below the 100 % current. A function outside the list keeps the verdict it had. A readout
// channel's number is no driver function: readouts 2, 3 and 5 may fall from 20 mA to 4 mA.
TEST(ActuatorScaleChecks, OnlyACheckedFunctionWithoutARisingSpanIsAScaleError) {
  struct Case {
    int function;
    float ma0, ma100;
    bool error;
    bool drives = true;
  };
  const Case cases[] = {
      {2, 4.0f, 4.0f, true},   {1, 4.0f, 4.0f, false},   {3, 20.0f, 4.0f, true}, {4, 20.0f, 4.0f, false},
      {6, 20.0f, 4.0f, false}, {5, 12.0f, 12.0f, true},  {0, 20.0f, 4.0f, true}, {2, 4.0f, 20.0f, false},
      {2, 4.0f, 4.0001f, false},
      {2, 20.0f, 4.0f, true},  {2, 20.0f, 4.0f, false, false}, {3, 20.0f, 4.0f, true},
      {3, 20.0f, 4.0f, false, false}, {5, 4.0f, 4.0f, false, false}, {2, 20.0f, 4.0f, true},
  };
  for (int n : {1, 2}) {
    AppHarness app;
    const std::string own = "CNFG_ACT.ACT" + std::to_string(n) + "_SCALE_SD.AND";
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "actuator " << n << (c.drives ? " driver " : " readout ") << c.function
                                      << " " << c.ma0 << " mA .. " << c.ma100 << " mA");
      runChecks(app, n, c.function, c.ma0, c.ma100, c.drives);
      EXPECT_EQ(app.getBool(own), c.error);
      EXPECT_EQ(app.getBool("CNFG_ACT.ACT_SCALE_SD.OR"), c.error) << "the other actuator is unconfigured";
    }
  }
}

// The offset in mA as a share of the span: a fraction and a percentage. A zero span gives the
// fraction the divide's limit with the offset's sign, and no share at all in percent.
TEST(ActuatorScaleChecks, TheOffsetIsAShareOfTheSpan) {
  AppHarness app;
  app.setReal("CNFG_ACT.ACT_01_OFFSET.IN", 1.6f);
  app.setReal("CNFG_ACT.ACT_02_OFFSET.IN", -0.8f);
  runChecks(app, 1, 2, 4.0f, 20.0f);
  runChecks(app, 2, 2, 4.0f, 20.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.RANGE1.SUBTRACT"), 16.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.MA_TO_DEC.DIVIDE"), 0.1f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.MA_TO_PCT.MULTIPLY"), 10.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.ACT2_MA_TO_DEC.DIVIDE"), -0.05f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.ACT2_MA_TO_PCT.MULTIPLY"), -5.0f);

  runChecks(app, 1, 2, 4.0f, 4.0f);
  runChecks(app, 2, 2, 4.0f, 4.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.MA_TO_DEC.DIVIDE"), 1e34f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.ACT2_MA_TO_DEC.DIVIDE"), -1e34f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.MA_TO_PCT.MULTIPLY"), 0.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.ACT2_MA_TO_PCT.MULTIPLY"), 0.0f);
  app.setReal("CNFG_ACT.ACT_01_OFFSET.IN", 0.0f);
  runChecks(app, 1, 2, 4.0f, 4.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_ACT.MA_TO_DEC.DIVIDE"), 1e34f) << "a zero offset counts as positive";
}

}  // namespace
