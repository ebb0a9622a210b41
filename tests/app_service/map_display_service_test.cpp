// The lines the operator may show on the steam map, set through the service tool: each setting is
// taken within its own limits and reaches the display at the next 160 ms pass.
#include <string>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"

namespace {

// The points are percent of the map (-1000 .. 1000), the power limits in kW (-1e8 .. 1e8); a value
// beyond them is refused and the setting keeps the last one taken.
TEST(MapDisplayService, TheToolSetsTheShownLinesWithinTheirLimits) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const auto& t = session.t;
  appclock::runPasses(c.app, appclock::kR160, 1);
  // The tool names the settings under the instance; the tables under its number.
  const std::string points = "MAP.MAP_DISPLAY_POINTS.", ub = "_ub156.";
  const struct {
    const char* setting;
    float value;
    int status;  // 2: outside the limits
  } writes[] = {
      {"H_P_MAX_PT2_.IN", 1000.5f, 2}, {"H_P_MAX_PT2_.IN", -1000.0f, 0}, {"S_MAX_.IN", 1000.5f, 2},
      {"S_MAX_.IN", 1000.0f, 0},       {"POWER_MAX.IN", 1.5e8f, 2},      {"POWER_MAX.IN", 1e8f, 0},
      {"POWER_MIN.IN", -1e8f, 0},      {"POWER_MIN.IN", -1.5e8f, 2},
  };
  for (const auto& w : writes)
    EXPECT_EQ(t->client.writeByName(points + w.setting, svc::Value::real(w.value)), w.status) << w.setting << " " << w.value;
  EXPECT_EQ(t->client.writeByName(points + "DIPS_S_MAX_.IN", svc::Value::boolean(true)), 0);
  EXPECT_EQ(t->client.writeByName(points + "DIPS_MIN_LOAD_.IN", svc::Value::boolean(false)), 0);
  appclock::runPasses(c.app, appclock::kR160, 1);
  EXPECT_EQ(c.app.getReal(ub + "H_P_MAX_PT2_.A_NAME"), -1000.0f);
  EXPECT_EQ(c.app.getReal(ub + "S_MAX_.A_NAME"), 1000.0f);
  EXPECT_EQ(c.app.getReal(ub + "POWER_MAX.A_NAME"), 1e8f);
  EXPECT_EQ(c.app.getReal(ub + "POWER_MIN.A_NAME"), -1e8f);
  EXPECT_TRUE(c.app.getBool(ub + "DIPS_S_MAX_.B_NAME"));
  EXPECT_FALSE(c.app.getBool(ub + "DIPS_MIN_LOAD_.B_NAME"));
}

}  // namespace
