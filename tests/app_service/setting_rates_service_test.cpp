// The set-point rates of the speed reference, the cascade and the auxiliary controller, written with
// the service tool: unlike the configuration lists they need no configuration window; each is taken
// within its limits at the next 160 ms pass, and reaches the sheets that read it.
#include <string>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"

namespace {

using namespace appclock;

TEST(SettingRatesService, EachRateTakesEffectAtTheNext160msPassOutsideTheWindow) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const auto& t = session.t;
  // Past the power-up window, which would take the lists as well.
  for (int n = 0; n < 50 && (n < 2 || c.app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME")); ++n) runPasses(c.app, kR160, 1);
  ASSERT_FALSE(c.app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  const struct {
    const char* rate;
    float lowest;
    const char* reader;
  } rates[] = {
      {"CNFG_SETPT.SLOW_RATE_ONLINE", 0.0099f, "SPDC.SL_ONLINE.A_NAME"},
      {"CNFG_CASC.SP_RATE", 0.01f, "IFACE_IN_CASC.CASC_RATE.A_NAME"},
      {"CNFG_CASC.RMT_MAX_RATE", 0.01f, "IFACE_IN_CASC.RMT_RATE.A_NAME"},
      {"CNFG_AUX.SP_RATE", 0.01f, "IFACE_IN_AUX.AUX_RATE.A_NAME"},
      {"CNFG_AUX.RMT_MAX_RATE", 0.01f, "IFACE_IN_AUX.RMT_MAX_RATE.A_NAME"},
  };
  for (const auto& r : rates) {
    const std::string rate = r.rate;
    EXPECT_EQ(c.app.getReal(rate + ".A_NAME"), 5.0f) << rate << " as delivered";
    EXPECT_EQ(c.app.getReal(r.reader), 5.0f) << r.reader;
    EXPECT_EQ(t->client.writeByName(rate + ".IN", svc::Value::real(1000.5f)), 2) << rate << " above its limit";
    EXPECT_EQ(t->client.writeByName(rate + ".IN", svc::Value::real(r.lowest * 0.5f)), 2) << rate << " below its limit";
    EXPECT_EQ(t->client.writeByName(rate + ".IN", svc::Value::real(8.0f)), 0) << rate;
  }
  runPasses(c.app, kR160, 1);
  for (const auto& r : rates) {
    EXPECT_EQ(c.app.getReal(std::string(r.rate) + ".A_NAME"), 8.0f) << r.rate;
    EXPECT_EQ(c.app.getReal(r.reader), 8.0f) << r.reader;
  }
}

}  // namespace
