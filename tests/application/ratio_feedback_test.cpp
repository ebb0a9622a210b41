// Sheet RATIO_LIM, its feedback instance FDBK_CALC: the S and P that the applied HP and LP demands
// stand for, solved backwards through the steam map in the 10 ms pass and published the same pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kInstance = "RATIO_LIM.FDBK_CALC";

// The outputs are the function block's own variables under their pins; the inputs are handed to
// its body by value, so they have neither a variable inside the instance nor a pin mapping.
TEST(RatioFeedback, OutputPinsAreTheFunctionBlocksAndInputsHaveNoVariable) {
  const std::string sheet = instanceSheet(kInstance);
  ASSERT_TRUE(sheet.starts_with("_ub")) << sheet;
  const struct {
    const char* pin;
    const char* field;
  } outputs[] = {{"S_FDBK", "A_OUT_1"}, {"P_FDBK", "A_OUT_2"}, {"_ERROR", "I_OUT_1"}, {"DONE", "B_OUT_1"}};
  for (const auto& p : outputs) {
    const std::string inner = sheet + "._C_FUNC." + p.field;
    EXPECT_TRUE(variableExists(inner)) << inner;
    EXPECT_EQ(pinVariable(kInstance + "." + p.pin), inner) << p.pin;
  }
  for (const char* pin : {"TYPE", "K1", "K6", "HP", "LP", "X", "P0"})
    EXPECT_EQ(pinVariable(kInstance + "." + pin), kInstance + "." + pin) << pin;
  for (const char* field : {"I_IN_1", "A_IN_1", "A_IN_10"})
    EXPECT_FALSE(variableExists(sheet + "._C_FUNC." + field)) << field;
  EXPECT_FALSE(variableExists(sheet + "._C_FUNC.A_OUT_3"));
}

// Before the transfer starts (ramp 0) S is the HP demand whatever the turbine, P the map's inverse;
// a map whose P cannot be solved gives 0. During the transfer of a turbine of type 2 or 3, S blends
// towards the inverse through the LP the map gives at the extraction set point P0, so the ramp and
// P0 reach the body each in its own place.
TEST(RatioFeedback, BeforeAndDuringTheTransfer) {
  const float initialMap[6] = {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.0f};
  const float singularMap[6] = {1.0f, 0.5f, 0.0f, 2.0f, 1.0f, 0.0f};  // K1 x K5 = K2 x K4
  const struct {
    std::int32_t type;
    const float* k;
    bool pSolvable;
    float ramp, p0;
  } cases[] = {{1, initialMap, true, 0.0f, 0.0f},
               {2, initialMap, true, 0.0f, 0.0f},
               {1, singularMap, false, 0.0f, 0.0f},
               {2, initialMap, true, 0.5f, 30.0f},
               {3, initialMap, true, 0.25f, -10.0f}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues inputs(app);
    inputs.hold("IFACE_IN_RATIO.TURBINE_TYPE.I_NAME", c.type);
    for (int i = 0; i < 6; ++i) inputs.hold("IFACE_OUT_RATIO.K" + std::to_string(i + 1) + "_SEL.A_NAME", c.k[i]);
    inputs.hold("IFACE_OUT_VLV.HP_LSS_OUT.A_NAME", 42.5f);
    inputs.hold("LP_DRIVER.LP_SD.LSS_BUS", 20.0f);
    inputs.hold("RATIO_XFER.RATIO_XFER.RAMP", c.ramp);
    inputs.hold("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME", c.p0);
    runPasses(app, kR160, 2);
    const int row = static_cast<int>(&c - cases);
    const std::string sheet = instanceSheet(kInstance);
    const float hp = app.getReal("IFACE_IN_RATIO.HP_LSS_OUT.A_NAME");
    const float lp = app.getReal("IFACE_OUT_VLV.LP_SD_LSS.A_NAME");
    ASSERT_FLOAT_EQ(hp, 42.5f) << row;
    const double k1 = c.k[0], k2 = c.k[1], k3 = c.k[2], k4 = c.k[3], k5 = c.k[4], k6 = c.k[5];
    const double x = c.ramp;
    const double den = static_cast<float>(k1 * k5 - k2 * k4);
    const double lpEa0 = static_cast<float>((den * c.p0 + k4 * hp - k4 * k3 + k1 * k6) / k1);
    const float expectedS =
        x == 0.0 ? hp
                 : static_cast<float>((hp - k3 * x - k2 * lp / k5 + lpEa0 * k2 * (1.0 - x) / k5 + x * k2 * k6 / k5) /
                                      (k1 * x - k2 * k4 * x / k5 + 1.0 - x));
    const float s = app.getReal(sheet + "._C_FUNC.A_OUT_1");
    EXPECT_FLOAT_EQ(s, expectedS) << row;
    EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_RATIO.S_FDBK_XFER.A_NAME"), s) << row;
    const float p = c.pSolvable ? static_cast<float>((k4 * hp - k1 * lp + k1 * k6 - k4 * k3) / (k2 * k4 - k1 * k5)) : 0.0f;
    EXPECT_FLOAT_EQ(app.getReal(sheet + "._C_FUNC.A_OUT_2"), p) << row;
  }
}

}  // namespace
