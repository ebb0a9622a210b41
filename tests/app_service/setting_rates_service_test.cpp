// The set-point rates of the speed reference, the cascade and the auxiliary controller, written with
// the service tool: unlike the configuration lists they need no configuration window; each is taken
// within its limits at the next 160 ms pass, and reaches the sheets that read it.
#include <string>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/service/definition.h"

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

// The speed settings' copies, the cascade's and auxiliary's settings, the Modbus ports' link
// errors and their delays, and the signals given to the ratio limiter's enable and the auxiliary
// interface, each under its own name.
TEST(SettingRatesService, TheCopiesAndLinkSignalsHaveTheirNames) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  for (const char* name :
       {"CNFG_SETPT.RATED.A_NAME", "CNFG_SETPT.MIN_GOV.A_NAME", "CNFG_SETPT.SLOW_RATE_ONLINE.A_NAME",
        "CNFG_SETPT.SLOW_RATE_ONLINE.IN", "DROOP.RATED_STD.A_NAME", "CNFG_CASC.SP_INI.A_NAME",
        "CNFG_CASC.SP_RATE.A_NAME", "CNFG_CASC.SP_RATE.IN", "CNFG_CASC.RMT_MAX_RATE.A_NAME",
        "CNFG_CASC.RMT_MAX_RATE.IN", "CNFG_CASC.USE_SP_TRACK.B_NAME", "CNFG_AUX.SP_RATE.A_NAME", "CNFG_AUX.SP_RATE.IN",
        "CNFG_AUX.RMT_MAX_RATE.A_NAME", "CNFG_AUX.RMT_MAX_RATE.IN", "MOD_LNK_STAT.LNK2_ERR.AND",
        "MOD_LNK_STAT.LNK3_ERR.AND", "MOD.LNK1_ERR_Z.ZMINUS1_B", "MOD.LNK2_ERR_Z.ZMINUS1_B", "MOD.LNK3_ERR_Z.ZMINUS1_B",
        "RATIO_ENBL.EXT_NOT.NOT", "RATIO_ENBL.DMD_NOT_ACTIVE.NOT", "RATIO_ENBL.MODE_0_ACTIVE.NOT",
        "RATIO_CALC.A_LIMITER.A_LIMITER", "IFACE_IN_AUX.SHIFT.B_NAME", "MPU_OVRD.MIN_SPD_1.A_NAME",
        "MPU_OVRD.MIN_SPD_2.A_NAME"})
    EXPECT_EQ(rig::Definition::variableOf(catalog, name), name);
}

}  // namespace
