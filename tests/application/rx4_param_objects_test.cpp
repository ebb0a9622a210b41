// The start values of a CAN actuator unit's parameter tunables, where the units differ, and the
// raw values they are written back as before the unit has ever been sampled; a unit that is not
// enabled still carries its integer copies and its supply-pressure value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;

const char* const kUnitPrefixes[] = {"_ub164.", "_ub165.", "_ub166.", "_ub167.", "_ub168."};

std::int32_t truncated(double v) { return static_cast<std::int32_t>(v); }

TEST(Rx4ParamObjects, StartValuesPerUnitAndTheirWrittenValues) {
  AppHarness app;
  HeldValues held(app);
  // Unit 2 is never enabled; the others are, with the sample pulse off so nothing is sampled.
  for (int n = 0; n < 5; ++n) {
    held.hold(kEnables[n], n != 1);
    app.setBool(std::string(kUnitPrefixes[n]) + "SYNC_ADJ.IN_2", false);
  }
  runPasses(app, kR160, 3);

  const struct {
    bool runEnable;
    std::int32_t modes;
    float sbAmpl;
    std::int32_t sbAmplSent;
  } start[] = {{true, 0, 2.5f, 409}, {false, 1, 2.5f, 0}, {false, 1, 2.5f, 409}, {false, 1, 2.5f, 409}, {true, 1, 2.0f, 327}};
  const float supplyPressure = static_cast<float>(13.0 / 0.0689);
  for (int n = 0; n < 5; ++n) {
    const std::string u = kUnitPrefixes[n];
    SCOPED_TRACE(u);
    EXPECT_EQ(app.getBool(u + "ID24AE_TUNE.TUNE"), start[n].runEnable);
    EXPECT_EQ(app.getInt(u + "ID24AE_VAL.I_NAME"), start[n].runEnable ? 0 : 1);  // written inverted
    for (const char* mode : {"ID245D", "ID2473", "ID2475"}) {
      EXPECT_EQ(app.getInt(u + mode + "_TUNE.TUNE"), start[n].modes) << mode;
      EXPECT_EQ(app.getInt(u + mode + "_VAL.I_NAME"), start[n].modes) << mode;
    }
    EXPECT_EQ(app.getInt(u + "ID245B_VAL.I_NAME"), 9);
    EXPECT_EQ(app.getReal(u + "ID24DB_TUNE.TUNE"), start[n].sbAmpl);
    EXPECT_EQ(app.getInt(u + "ID24DB_VAL.I_OUT_1"), start[n].sbAmplSent);
    EXPECT_FLOAT_EQ(app.getReal(u + "ID24DA_VAL.A_OUT_1"), supplyPressure);
  }

  // The start values of the enabled unit 3 as the unit receives them.
  const struct {
    const char* block;
    std::int32_t sent;
  } written[] = {{"ID2462_VAL", 8389262},  // 50 / 5.96e-6 = 8389261.7, rounded
                 {"ID2463_VAL", 1677852},  // 10 / 5.96e-6 = 1677852.3
                 {"ID2465_VAL", 2000},
                 {"ID2466_VAL", 600},
                 {"ID24D3_VAL", 327},
                 {"ID24D4_VAL", 819},
                 {"ID24D5_VAL", 1638},
                 {"ID24D8_VAL", 32},
                 {"ID24D9_VAL", 80},
                 {"ID24DC_VAL", truncated(10.0 / 2.77777e-08)},
                 {"ID24DD_VAL", 4},
                 {"ID24E0_VAL", 16384},
                 {"ID24E1_VAL", 16384}};
  for (const auto& w : written) {
    EXPECT_EQ(app.getInt(std::string("_ub166.") + w.block + ".I_OUT_1"), w.sent) << w.block;
    EXPECT_EQ(app.getInt(std::string("_ub165.") + w.block + ".I_OUT_1"), 0) << w.block;  // guarded
  }
  const struct {
    const char* block;
    float sent;
  } reals[] = {{"ID245C", 5.0f}, {"ID2474", 10.0f}, {"ID24D1", 0.0f}, {"ID24D2", 2.0f}, {"ID24D6", 0.0f}};
  for (const auto& r : reals)
    EXPECT_EQ(app.getReal(std::string("_ub166.") + r.block + "_VAL.A_OUT_1"), r.sent) << r.block;
}

// Only the six parameters of the float write list let a service write take any step.
TEST(Rx4ParamObjects, EnterEnableOnlyForTheFloatParameters) {
  AppHarness app;
  HeldValues held(app);
  held.hold(kEnables[4], true);
  runPasses(app, kR160, 2);
  for (const char* b : {"ID245C", "ID2474", "ID24D1", "ID24D2", "ID24D6", "ID24DA"})
    EXPECT_TRUE(app.getBool(std::string("_ub168.") + b + "_TUNE.EN_ENT_OUT")) << b;
  for (const char* b : {"ID245B", "ID245D", "ID2462", "ID2463", "ID2465", "ID2466", "ID2473", "ID2475", "ID24D3",
                        "ID24D4", "ID24D5", "ID24D8", "ID24D9", "ID24DB", "ID24DC", "ID24DD", "ID24E0", "ID24E1"})
    EXPECT_FALSE(app.getBool(std::string("_ub168.") + b + "_TUNE.EN_ENT_OUT")) << b;
}

}  // namespace
