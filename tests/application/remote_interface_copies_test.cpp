// The remote set points' states as the controllers' interface sheets pass them on: each copy
// equals its source in the same pass, whether the remote set points are off or enabled.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(RemoteInterfaceCopies, EachCopyFollowsItsSource) {
  const struct {
    const char* copy;
    const char* source;
    bool setWhenEnabled;  // the inlet and exhaust remotes, their controllers in use without a steam map, are
                          // selected at once and not yet matched
  } cases[] = {
      {"IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME", "RMT_INL_EN.REM_SEL.AND", true},
      {"IFACE_OUT_INL.RMT_INL_IN_CONTROL.B_NAME", "RMT_INL_EN.RMTINL_CTL.AND", true},
      {"IFACE_OUT_INL.RMT_N_MATCH_RATE_SEL.B_NAME", "RMT_INL_EN.N_MTCH_RTE.LATCH", true},
      {"IFACE_OUT_EXH.RMT_EXH_ACTIVE.B_NAME", "RMT_EXH_EN.REM_SEL.AND", true},
      {"IFACE_OUT_EXH.RMT_EXH_IN_CONTROL.B_NAME", "RMT_EXH_EN.RMTEXH_CTL.AND", true},
      {"IFACE_OUT_EXH.RMT_N_MATCH_RATE_SEL.B_NAME", "RMT_EXH_EN.N_MTCH_RTE.LATCH", true},
      {"IFACE_OUT_EXT.RMT_EXT_ACTIVE.B_NAME", "RMT_EXT_EN.REM_SEL.AND", false},
      {"IFACE_OUT_EXT.RMT_EXT_IN_CONTROL.B_NAME", "RMT_EXT_EN.RMTEXT_CTL.AND", false},
      {"IFACE_OUT_EXT.RMT_N_MATCH_RATE_SEL.B_NAME", "RMT_EXT_EN.N_MTCH_RTE.LATCH", false},
      {"IFACE_OUT_EXT_DMD.RMT_DMD_ACTIVE.B_NAME", "RMT_EXT_DMD_EN.REM_SEL.AND", false},
      {"IFACE_OUT_EXT_DMD.RMT_DMD_IN_CONTROL.B_NAME", "RMT_EXT_DMD_EN.RMTEXT_CTL.AND", false},
      {"IFACE_OUT_EXT_DMD.RMT_N_MATCH_RATE_SEL.B_NAME", "RMT_EXT_DMD_EN.N_MTCH_RTE.LATCH", false},
      {"IFACE_IN_AUX.RMT_SPD_PLS_ENABL.B_NAME", "RMT_ENBL.PLS_ENABL.B_ACTION", false},
      {"IFACE_IN_AUX.STEP_RMT_AUX.B_NAME", "SPDC.B05_STEP.SFC_STEP", false},
      {"IFACE_IN_INL.STEP_RMT_INL.B_NAME", "SPDC.B07_STEP.SFC_STEP", false},
      {"IFACE_IN_EXH.STEP_RMT_EXH.B_NAME", "SPDC.B09_STEP.SFC_STEP", false},
  };
  AppHarness app;
  HeldValues feedback(app);  // the valve-demand select chooses the inlet and exhaust controllers
  feedback.hold("IFACE_IN_INL.FEEDBACK1.B_NAME", true);
  feedback.hold("IFACE_IN_EXH.FEEDBACK1.B_NAME", true);
  // Each controller in use with its remote set point.
  for (const char* list : {"CNFG_INLET.CONFIG_B", "CNFG_EXHAUST.CONFIG_B", "CNFG_EXTRACT.CONFIG_B"}) {
    setOption(app, list, 1, true);
    setOption(app, list, 7, true);
  }
  // Demand control goes with the steam map, which stays off here (a steam map would also make the
  // exhaust controller's remote wait for that controller to be in control).
  setOption(app, "CNFG_EXT_DMD.CONFIG_B", 7, true);
  // Remote values far from the set points, so that none matches at once.
  for (const char* remote : {"REMOTE_INL.RMT_INLET_D.A_DEADBAND", "REMOTE_EXH.RMT_EXH_D.A_DEADBAND",
                             "REMOTE_EXT.RMT_EXT_D.A_DEADBAND", "REMOTE_EXT_DMD.RMT_EXT_D.A_DEADBAND"})
    app.setReal(remote, 500.0f);
  runPasses(app, kR160, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    EXPECT_FALSE(app.getBool(c.source)) << "off after start-up";
    EXPECT_EQ(app.getBool(c.copy), app.getBool(c.source));
  }
  for (const char* member : {"RMT_INL_EN", "RMT_EXH_EN", "RMT_EXT_EN", "RMT_EXT_DMD_EN"})
    app.setBool(std::string(member) + ".OR_ENABLE.IN_4", true);
  runPasses(app, kR160, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    if (c.setWhenEnabled) {
      EXPECT_TRUE(app.getBool(c.source));
    }
    EXPECT_EQ(app.getBool(c.copy), app.getBool(c.source));
  }
}

}  // namespace
