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

// Every pin of the instance lands on its own field of the custom function block.
TEST(RatioFeedback, TheInstanceHasItsPinsOnTheFunctionBlock) {
  const struct {
    const char* pin;
    const char* field;
  } pins[] = {
      {"TYPE", "I_IN_1"},    {"K1", "A_IN_1"},      {"K2", "A_IN_2"},     {"K3", "A_IN_3"},     {"K4", "A_IN_4"},
      {"K5", "A_IN_5"},      {"K6", "A_IN_6"},      {"HP", "A_IN_7"},     {"LP", "A_IN_8"},     {"X", "A_IN_9"},
      {"P0", "A_IN_10"},     {"S_FDBK", "A_OUT_1"}, {"P_FDBK", "A_OUT_2"}, {"_ERROR", "I_OUT_1"}, {"DONE", "B_OUT_1"},
  };
  const std::string sheet = instanceSheet(kInstance);
  ASSERT_TRUE(sheet.starts_with("_ub")) << sheet;
  for (const auto& p : pins) {
    const std::string inner = sheet + "._C_FUNC." + p.field;
    EXPECT_TRUE(variableExists(inner)) << inner;
    EXPECT_EQ(pinVariable(kInstance + "." + p.pin), inner) << p.pin;
  }
  EXPECT_FALSE(variableExists(sheet + "._C_FUNC.A_IN_11"));
  EXPECT_FALSE(variableExists(sheet + "._C_FUNC.A_OUT_3"));
}

// Before the transfer starts (ramp 0) S is the HP demand whatever the turbine, P the map's inverse;
// a map whose P cannot be solved gives 0.
TEST(RatioFeedback, BeforeTheTransferSIsTheHpDemand) {
  const float initialMap[6] = {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.0f};
  const float singularMap[6] = {1.0f, 0.5f, 0.0f, 2.0f, 1.0f, 0.0f};  // K1 x K5 = K2 x K4
  const struct {
    std::int32_t type;
    const float* k;
    bool pSolvable;
  } cases[] = {{1, initialMap, true}, {2, initialMap, true}, {1, singularMap, false}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues inputs(app);
    inputs.hold("IFACE_IN_RATIO.TURBINE_TYPE.I_NAME", c.type);
    for (int i = 0; i < 6; ++i) inputs.hold("IFACE_OUT_RATIO.K" + std::to_string(i + 1) + "_SEL.A_NAME", c.k[i]);
    inputs.hold("IFACE_OUT_VLV.HP_LSS_OUT.A_NAME", 42.5f);
    inputs.hold("LP_DRIVER.LP_SD.LSS_BUS", 20.0f);
    inputs.hold("RATIO_XFER.RATIO_XFER.RAMP", 0.0f);
    runPasses(app, kR160, 2);
    const int row = static_cast<int>(&c - cases);
    const std::string sheet = instanceSheet(kInstance);
    const float hp = app.getReal("IFACE_IN_RATIO.HP_LSS_OUT.A_NAME");
    const float lp = app.getReal("IFACE_OUT_VLV.LP_SD_LSS.A_NAME");
    ASSERT_FLOAT_EQ(hp, 42.5f) << row;
    const float s = app.getReal(sheet + "._C_FUNC.A_OUT_1");
    EXPECT_FLOAT_EQ(s, hp) << row;
    EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_RATIO.S_FDBK_XFER.A_NAME"), s) << row;
    const double k1 = c.k[0], k2 = c.k[1], k3 = c.k[2], k4 = c.k[3], k5 = c.k[4], k6 = c.k[5];
    const float p = c.pSolvable ? static_cast<float>((k4 * hp - k1 * lp + k1 * k6 - k4 * k3) / (k2 * k4 - k1 * k5)) : 0.0f;
    EXPECT_FLOAT_EQ(app.getReal(sheet + "._C_FUNC.A_OUT_2"), p) << row;
  }
}

}  // namespace
