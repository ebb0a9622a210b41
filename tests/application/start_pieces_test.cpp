// The thirteen pieces of the start-up sequence: each, run alone on a fresh controller, computes
// blocks of the sheets it is given. One probe per written sheet of the piece, except where every
// block reads a faster group (the waits of UNIT_DEMO1 in the last 160 ms piece).
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(StartPieces, EachComputesBlocksOfItsSheets) {
  const struct {
    int group, piece;
    const char* set;  // an input set to `setValue` first (boolean or real by its field), or null
    float setValue;
    const char* probe;
    char type;  // 'B' boolean, 'A' real, 'I' integer
    float value;
  } probes[] = {
      {kR20, 12, nullptr, 0, "DROOP.KW_N_FLT.NOT", 'B', 1},
      {kR80, 12, nullptr, 0, "SPD_R_L.N_DI_RSE.NOT", 'B', 1},
      {kR80, 52, nullptr, 0, "SPD_SETPT.SW_LAG.A_SW", 'A', 0.5f},
      {kR80, 53, nullptr, 0, "UNIT_DEMO1.DEMO_PAGE.I_NAME", 'I', 1},
      {kR160, 75, nullptr, 0, "CNTRL_DISP.SPD_CNT.A_SW", 'A', 1},
      {kR160, 76, nullptr, 0, "CNTRL_DISP.NOT_CASCADE.NOT", 'B', 1},
      {kR160, 76, nullptr, 0, "TURB_TIME.COLD_TIME.DIVIDE", 'A', 0.027777f / 0.001f},
      {kR160, 77, nullptr, 0, "TURB_TIME.COLD_TIMER.A_MAX", 'A', 1},
      {kR160, 77, nullptr, 0, "MESSAGE_START.HOT_MESS.A_COMPARE", 'B', 1},
      {kR160, 105, nullptr, 0, "IFACE_IN_VLV.NO_STEAM_MAP.NOT", 'B', 1},
      {kR160, 115, nullptr, 0, "TURB_TIME.HOT_TIMER.SUBTRACT", 'A', 1},
      // Cold: the first temperature (0) under its hot set point, which an earlier piece copies in.
      {kR160, 115, "IFACE_IN_START.TT1_HOT_SP.A_NAME", 1400, "TURB_TEMP.SEL_HOT.I_SW", 'I', 1},
      {kR160, 115, "IFACE_IN_START.IDLE3_DLY_HOT.A_NAME", 3, "RATE_TIME.MLT_HHDLY2.MULTIPLY", 'A', 3},
      {kR160, 139, "SHUTDOWNS.ACKNOWLEDG.IN_2", 1, "SHUTDOWNS.ACKNOWLEDG.OR", 'B', 1},
      {kR160, 143, nullptr, 0, "START_TEMP.TEMP2_NO_OVRD.NOT", 'B', 1},
      {kR160, 144, nullptr, 0, "TURB_TIME.TRIP_TIME.A_SW", 'A', 200},
      {kR160, 144, nullptr, 0, "S_AUTOSTRT.S7.A_NAME", 'A', 200},
      {kR160, 144, nullptr, 0, "TUTORIAL.A_TUNABLE.A_NAME", 'A', 100},
      {kR160, 145, nullptr, 0, "TUTORIAL.SP_TUTORIAL_RAMP.P_LIM_1", 'B', 1},
      {kR160, 145, nullptr, 0, "UNITS.KW_UNITS.A_SW", 'A', 4},
      {kR160, 145, nullptr, 0, "VLV_CNTRL.NOT_MANUAL.NOT", 'B', 1},
  };
  for (const auto& p : probes) {
    AppHarness app;
    const std::string set = p.set == nullptr ? "" : p.set;
    if (set.ends_with(".A_NAME"))
      app.setReal(set, p.setValue);
    else if (!set.empty())
      app.setBool(set, p.setValue != 0.0f);
    app.runPiece(p.group, p.piece);
    const float got = p.type == 'B'   ? (app.getBool(p.probe) ? 1.0f : 0.0f)
                      : p.type == 'I' ? static_cast<float>(app.getInt(p.probe))
                                      : app.getReal(p.probe);
    EXPECT_NEAR(got, p.value, 1e-3f) << p.probe << " in piece " << p.piece;
  }
}

}  // namespace
