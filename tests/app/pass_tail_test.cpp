// The end of the 10 ms pass: every unit-delay input is staged before any delay output is set, the
// hand-over between the two sees the delays still at the previous pass, and a non-finite real
// reaches its delay's output as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/appcode.h"
#include "executive/layerhooks.h"
#include "tests/support/harness.h"

namespace {

constexpr int kGroupR10 = 0, kGroupR40 = 2;

struct HandOver {
  float delayed;  // the delay's output at the hand-over
  float input;    // and the input staged for it
};
std::vector<HandOver> seen;
AppHarness* watched = nullptr;

std::int32_t recordHandOver() {
  if (watched != nullptr) seen.push_back({watched->getReal("FAST.DELAYED.ZMINUS1"), watched->getReal("FAST.TWICE.ADD")});
  return 0;
}

TEST(PassTail, TheTenMsHandOverSeesTheInputsStagedAndTheDelaysStillAtThePreviousPass) {
  AppHarness app;
  ASSERT_TRUE(InstallLayerHook(LayerStage::PassTail10, recordHandOver));
  watched = &app;
  seen.clear();
  app.runPass(kGroupR10);
  app.setReal("FAST.SPEED.IN", 50.0f);
  app.runPass(kGroupR10);
  app.runPass(kGroupR40);  // only the 10 ms group hands over
  watched = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].delayed, 0.0f);
  EXPECT_EQ(seen[0].input, 200.0f);
  EXPECT_EQ(seen[1].delayed, 200.0f);
  EXPECT_EQ(seen[1].input, 100.0f);
  EXPECT_EQ(app.getReal("FAST.DELAYED.ZMINUS1"), 100.0f) << "set after the hand-over, in the same pass";
}

// The delay's input is overwritten after the piece that computes it and before the last piece,
// which stages it.
TEST(PassTail, ANonFiniteRealReachesItsDelayAsZeroAndAFiniteOneUnchanged) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float input, shown;
  } cases[] = {{kInf, 0.0f},
               {-kInf, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {3.0e38f, 3.0e38f},
               {-1.5f, -1.5f}};
  for (const auto& c : cases) {
    AppHarness app;
    app.runPass(kGroupR10);
    ASSERT_EQ(app.getReal("FAST.DELAYED.ZMINUS1"), 200.0f);
    const int last = _rg_piece_count[kGroupR10];
    for (int piece = 1; piece < last; ++piece) app.runPiece(kGroupR10, piece);
    app.setReal("FAST.TWICE.ADD", c.input);
    app.runPiece(kGroupR10, last);
    EXPECT_EQ(app.getReal("FAST.DELAYED.ZMINUS1"), c.shown) << c.input;
  }
}

}  // namespace
