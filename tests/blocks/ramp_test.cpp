#include <limits>

#include "tests/blocks/blocktest.h"
#include "tests/blocks/fusedref.h"
#include "tests/blocks/startstep.h"

namespace {

// A ramp of three positions with the default rate and one alternative rate.
struct Ramp {
  float ramp = 0, reverse = -1, current = 0;
  BoolWord up = 0, down = 0, atPos[3] = {};
  std::int32_t posSel = -1;
  float target[3] = {10, 10, -5};
  BoolWord select[3] = {};
  float rate = 1000, altRate = 10;
  BoolWord altSelect = 0;
  TestBlock block{"RAMP", 3};

  Ramp() {
    block.bind("RAMP", ramp).bind("REV_RAMP", reverse).bind("current", current);
    block.bind("MOVING_UP", up).bind("MOVING_DN", down).bind("POS_SEL", posSel);
    block.bindEach("P_LIM", atPos).bindEach("P_SP", target).bindEach("P_SEL", select);
    block.bind("DFLT_RATE", rate).bind("R_SP_1", altRate).bind("R_SEL_1", altSelect);
  }
  void choose(int position) {
    for (int k = 0; k < 3; ++k) select[k] = k + 1 == position;
  }
};

TEST(Ramp, MovesAtTheSelectedRateAndStopsOnTheTarget) {
  Ramp r;
  const struct {
    int position;
    BoolWord altSelect;
    float ramp;
    BoolWord up, down;
    BoolWord atPos[3];
  } passes[] = {
      {1, 1, 0.1f, 1, 0, {0, 0, 0}},
      {1, 1, 0.2f, 1, 0, {0, 0, 0}},
      {1, 0, 10, 0, 0, {1, 1, 0}},  // the default rate, 10 a pass, overshoots: the ramp ends on the
                                    // target, and every position at 10 shows it
      {1, 0, 10, 0, 0, {1, 1, 0}},  // standing on the target
      {3, 0, 0, 0, 1, {0, 0, 0}},   // down toward -5
      {0, 0, 0, 0, 0, {0, 0, 0}},   // none selected: holds
      {3, 0, -5, 0, 0, {0, 0, 1}},
  };
  for (auto p : passes) {
    r.choose(p.position);
    r.altSelect = p.altSelect;
    r.block.run(0.01f);
    EXPECT_NEAR(r.ramp, p.ramp, 1e-5f) << "position " << p.position;
    EXPECT_EQ(r.current, r.ramp);
    EXPECT_EQ(r.posSel, p.position);
    EXPECT_EQ(r.up, p.up) << "at " << r.ramp;
    EXPECT_EQ(r.down, p.down) << "at " << r.ramp;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.atPos[k], p.atPos[k]) << "P_LIM_" << k + 1 << " at " << r.ramp;
    EXPECT_EQ(r.reverse, 0.0f);
  }
}

TEST(Ramp, FirstSelectedPositionWins) {
  Ramp r;
  r.target[1] = 4;
  r.select[1] = r.select[2] = 1;
  r.select[0] = 2;  // only 1 selects
  r.block.run(0.01f);
  EXPECT_EQ(r.posSel, 2);
  EXPECT_EQ(r.ramp, 4.0f);
}

// The first selected alternative rate wins, the sixth included; none selected takes the default.
TEST(Ramp, FirstSelectedAlternativeRateWins) {
  float ramp = 0, reverse = 0, current = 0, target = 1000, dflt = 1;
  float rates[6] = {100, 200, 300, 400, 500, 600};
  BoolWord up = 0, down = 0, atPos = 0, select = 1, rateSel[6] = {};
  std::int32_t posSel = 0;
  TestBlock block("RAMP", 1);
  block.bind("RAMP", ramp).bind("REV_RAMP", reverse).bind("current", current);
  block.bind("MOVING_UP", up).bind("MOVING_DN", down).bind("POS_SEL", posSel).bind("P_LIM_1", atPos);
  block.bind("P_SP_1", target).bind("P_SEL_1", select).bind("DFLT_RATE", dflt);
  const char* const sp[6] = {"R_SP_1", "R_SP_2", "R_SP_3", "R_SP_4", "R_SP_5", "R_SP_6"};
  const char* const sel[6] = {"R_SEL_1", "R_SEL_2", "R_SEL_3", "R_SEL_4", "R_SEL_5", "R_SEL_6"};
  for (int j = 0; j < 6; ++j) block.bind(sp[j], rates[j]).bind(sel[j], rateSel[j]);
  const struct {
    BoolWord sel[6];
    float step;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, 1},   {{0, 0, 0, 0, 0, 1}, 600}, {{0, 0, 0, 0, 1, 1}, 500},
      {{0, 0, 0, 1, 1, 0}, 400}, {{1, 0, 0, 0, 1, 1}, 100},
  };
  for (const auto& c : cases) {
    for (int j = 0; j < 6; ++j) rateSel[j] = c.sel[j];
    current = 0;
    block.run(0.01f);
    EXPECT_FLOAT_EQ(ramp, c.step * 0.01f);
  }
}

// A rate computed from a signed difference (a gain transfer toward a lower gain) moves the ramp
// toward its target by the rate's size, both ways, and stops on the target.
TEST(Ramp, ANegativeRateMovesTowardTheTargetByItsSize) {
  for (const float target : {6.0f, -6.0f}) {
    Ramp r;
    r.rate = -400;
    r.target[0] = target;
    r.choose(1);
    r.block.run(0.01f);
    EXPECT_EQ(r.ramp, target > 0 ? 4.0f : -4.0f) << target;
    r.block.run(0.01f);
    EXPECT_EQ(r.ramp, target) << target;
    EXPECT_EQ(r.atPos[0], 1) << target;
  }
}

// A target that is not a number holds the ramp where it is.
TEST(Ramp, NotANumberTargetHolds) {
  Ramp r;
  r.current = 3;
  r.target[0] = kNaN;
  r.choose(1);
  r.block.run(0.01f);
  EXPECT_EQ(r.ramp, 3.0f);
  EXPECT_EQ(r.up + r.down, 0);
  EXPECT_EQ(r.atPos[0], 0);
}

// Unwired, a position is never selected and its target is 0; unwired alternative rates are
// never taken.
TEST(Ramp, UnwiredPositionsAndRates) {
  float ramp = 0, reverse = 0, current = 5, target3 = 7, rate = 100;
  BoolWord up = 0, down = 0, atPos[3] = {}, select3 = 1;
  std::int32_t posSel = 0;
  TestBlock block("RAMP", 3);
  block.bind("RAMP", ramp).bind("REV_RAMP", reverse).bind("current", current);
  block.bind("MOVING_UP", up).bind("MOVING_DN", down).bind("POS_SEL", posSel).bindEach("P_LIM", atPos);
  block.bind("P_SP_3", target3).bind("P_SEL_3", select3).bind("DFLT_RATE", rate);
  block.run(0.01f);
  EXPECT_EQ(posSel, 3);
  EXPECT_EQ(ramp, 6.0f);
  select3 = 0;
  current = 0;
  block.run(0.01f);
  EXPECT_EQ(posSel, 0);
  EXPECT_EQ(atPos[0], 1);  // at 0, the target of an unwired position
  EXPECT_EQ(atPos[2], 0);
}

TEST(Ramp, StartsFromTheStartValueOfItsOutput) {
  float ramp = 101, current = 0;
  runStart("RAMP", 2, {{"RAMP", &ramp}, {"current", &current}});
  EXPECT_EQ(current, 101.0f);
  Ramp r;
  r.ramp = 12000;
  runStart("RAMP", 3, {{"RAMP", &r.ramp}, {"current", &r.current}});
  r.block.run(0.01f);  // nothing selected
  EXPECT_EQ(r.ramp, 12000.0f);
}

// Each step is one fused multiply-add: current + rate x dt rounded once.
TEST(Ramp, StepIsRoundedOnce) {
  Ramp r;
  r.rate = 5;
  r.current = 4.07f;
  r.target[0] = 100;
  r.choose(1);
  r.block.run(0.16f);
  ASSERT_NE(fusedRef(5, 0.16f, 4.07f), unfusedRef(5, 0.16f, 4.07f));
  EXPECT_EQ(r.ramp, fusedRef(5, 0.16f, 4.07f));
  r.target[0] = -100;
  r.current = 4.07f;
  r.block.run(0.16f);
  EXPECT_EQ(r.ramp, fusedRef(-5, 0.16f, 4.07f));
}

}  // namespace
