// What a CAN actuator unit reports, as the logs and statistics read it: its position and demand in
// percent of stroke, each unit on its own and only while the unit is enabled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;


TEST(Rx4UnitValues, PositionAndDemandInPercentOfStroke) {
  AppHarness app;
  HeldValues held(app);
  for (const char* enable : kEnables) held.hold(enable, true);
  runPasses(app, kR160, 1);  // the 10 ms pieces see the enable from the next frame
  const struct {
    std::int32_t raw;
    float position;  // ACT_POS
    std::int32_t clamped, valid;
    float demand;  // EFF_DMD
  } cases[] = {
      {16384, 100.00007f, 16384, 1, 100.00007f},
      {16390, 100.00007f, 16384, 1, 100.03669f},  // past full stroke, still a position
      {16400, 100.00007f, 16384, 1, 100.09773f},
      {16401, 0.0f, 16384, 0, 100.10384f},         // beyond: no position
      {8192, 50.000034f, 8192, 1, 50.000034f},
      {-5, 0.0f, 0, 1, -0.0305176f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    for (const char* unit : kUnits) {
      app.setInt(std::string(unit) + ".ID2414.IOUT", c.raw);
      app.setInt(std::string(unit) + ".ID2415.IOUT", c.raw);
    }
    runPasses(app, kR160, 1);
    for (const char* unit : kUnits) {
      const std::string u = unit;
      EXPECT_FLOAT_EQ(app.getReal(u + ".ID2414_CALC.A_OUT_1"), c.position) << u;
      EXPECT_EQ(app.getInt(u + ".ID2414_CALC.I_OUT_1"), c.clamped) << u;
      EXPECT_EQ(app.getInt(u + ".ID2414_CALC.I_OUT_2"), c.valid) << u;
      EXPECT_FLOAT_EQ(app.getReal(u + ".ID2415_CALC.A_OUT_1"), c.demand) << u;
    }
  }
  // The product is formed in double precision and stored once: 409 counts read 2.4963398, where a
  // float32 product gives 2.4963396.
  for (const char* unit : kUnits) {
    app.setInt(std::string(unit) + ".ID2414.IOUT", 409);
    app.setInt(std::string(unit) + ".ID2415.IOUT", 409);
  }
  runPasses(app, kR160, 1);
  for (const char* unit : kUnits) {
    EXPECT_EQ(app.getReal(std::string(unit) + ".ID2414_CALC.A_OUT_1"), 2.4963398f) << unit;
    EXPECT_EQ(app.getReal(std::string(unit) + ".ID2415_CALC.A_OUT_1"), 2.4963398f) << unit;
  }
  // The outer names the logs bind are these variables.
  EXPECT_EQ(address("RX4_DATA.UNIT9.ACT_POS"), address("_ub168.ID2414_CALC.A_OUT_1"));
  EXPECT_EQ(address("RX4_DATA.UNIT1.EFF_DMD"), address("_ub164.ID2415_CALC.A_OUT_1"));
}

TEST(Rx4UnitValues, ADisabledUnitKeepsItsLastValues) {
  AppHarness app;
  HeldValues held(app);
  held.hold(kEnables[0], true);
  held.hold(kEnables[1], true);
  runPasses(app, kR160, 1);
  for (const char* unit : {"_ub164", "_ub165"}) app.setInt(std::string(unit) + ".ID2414.IOUT", 8192);
  runPasses(app, kR160, 1);
  held.hold(kEnables[1], false);
  runPasses(app, kR160, 2);
  for (const char* unit : {"_ub164", "_ub165"}) app.setInt(std::string(unit) + ".ID2414.IOUT", 16384);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("_ub164.ID2414_CALC.A_OUT_1"), 100.00007f);
  EXPECT_FLOAT_EQ(app.getReal("_ub165.ID2414_CALC.A_OUT_1"), 50.000034f) << "disabled: held";
  EXPECT_FALSE(app.getBool("_ub165.ENABLE_NODE.B_NAME"));
}

}  // namespace
