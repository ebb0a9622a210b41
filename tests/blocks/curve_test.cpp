#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/blocks/blocktest.h"
#include "tests/blocks/fusedref.h"
#include "tests/blocks/startstep.h"

namespace {

struct Curve {
  explicit Curve(std::vector<float> xs, std::vector<float> ys)
      : n(static_cast<int>(xs.size())), x(std::move(xs)), y(std::move(ys)), used(n), slope(n), block("CURVES_2", n) {
    block.bind("CURVES_2", out).bind("LIMIT_ALM", alarm).bind("FIRST_X_A", firstMoved).bind("segment", segment);
    block.bind("REV_OUT", revOut).bind("IN", in);
    block.bindEach("X", x.data()).bindEach("Y", y.data()).bindEach("x_used", used.data()).bindEach("slope", slope.data());
  }
  float at(float u) {
    in = u;
    block.run(0.01f);
    return out;
  }

  int n;
  std::vector<float> x, y, used, slope;
  float in = 0, out = 0;
  BoolWord alarm = 0;
  std::int32_t firstMoved = 0, segment = 0;
  StoreString revOut = "untouched";
  TestBlock block;
};

// The segment that holds u: the last whose first point lies below u, the first segment below
// the curve and the last above it.
int segmentOf(const std::vector<float>& x, float u) {
  int k = 0;
  while (k + 2 < static_cast<int>(x.size()) && x[k + 1] < u) ++k;
  return k;
}

// From any remembered segment the search finds the segment of the input, and the curve is the
// line through that segment's two points, continued beyond the first and the last.
TEST(Curve, FindsTheSegmentFromAnyRememberedOne) {
  const std::vector<float> xs = {0, 1, 2, 4, 5, 7, 8, 9, 12, 15, 20};
  const std::vector<float> ys = {3, 1, 2, 8, 8, -4, 0, 0, 6, 7, 17};
  const float inputs[] = {-50, -0.5f, 0.25f, 1.5f, 3, 4.5f, 6, 7.5f, 8.5f, 10, 14, 16, 19.5f, 25, 1e6f,
                          0, 2, 9, 20};  // the last four lie on points
  for (int start = 0; start < 10; ++start) {
    for (float u : inputs) {
      Curve c(xs, ys);
      c.segment = start;
      const float out = c.at(u);
      const int k = segmentOf(xs, u);
      const float expected = ys[k] + (u - xs[k]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
      EXPECT_NEAR(out, expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << "u " << u << " from segment " << start;
      if (u != 0 && u != 2 && u != 9 && u != 20) {
        EXPECT_EQ(c.segment, k) << "u " << u << " from segment " << start;
      }
      EXPECT_EQ(c.alarm, 0);
      EXPECT_EQ(c.slope[10], 0.0f);
    }
  }
}

TEST(Curve, SearchWidensFromTheRememberedSegment) {
  Curve c({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(c.at(9.5f), 9.5f);
  EXPECT_EQ(c.segment, 9);
  EXPECT_EQ(c.at(9.7f), 9.7f);
  EXPECT_EQ(c.segment, 9);
  EXPECT_EQ(c.at(-2), -2.0f);
  EXPECT_EQ(c.segment, 0);
  // A remembered word out of range, which no search leaves, still starts a sound search: above
  // the last point too, the curve goes on along its last segment.
  for (std::int32_t stray : {10, 11, -1, 2147483647}) {
    for (float u : {9.75f, 12.0f}) {
      c.segment = stray;
      EXPECT_EQ(c.at(u), u) << "from " << stray;
      EXPECT_EQ(c.segment, 9);
    }
  }
}

// Abscissas are forced strictly increasing from the last point down; the ordinates stay.
TEST(Curve, AbscissasOutOfOrderAreMovedBelowTheirUpperNeighbour) {
  const struct {
    std::vector<float> x;
    std::vector<float> used;
    BoolWord alarm;
    std::int32_t firstMoved;
  } cases[] = {
      {{0, 5, 10, 10}, {0, 5, 9.999f, 10}, 1, 3},          // two last equal: the second-last moves
      {{0, 20, 20, 10}, {0, 9.998f, 9.999f, 10}, 1, 2},    // a moved point pushes the ones below
      {{30, 20, 20, 10}, {9.997f, 9.998f, 9.999f, 10}, 1, 1},
      {{0, 5, 6, 10}, {0, 5, 6, 10}, 0, 0},
  };
  for (const auto& t : cases) {
    Curve c(t.x, {0, 1, 2, 3});
    c.at(0);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c.used[k], t.used[k]) << "point " << k + 1;
    EXPECT_EQ(c.alarm, t.alarm);
    EXPECT_EQ(c.firstMoved, t.firstMoved);
    EXPECT_FLOAT_EQ(c.slope[2], 1 / (10 - c.used[2]));  // with the moved abscissa
    EXPECT_EQ(c.y[0], 0.0f);
  }
  // Put back in order, the points are used as they stand and the alarm clears.
  Curve c({0, 5, 10, 10}, {0, 1, 2, 3});
  c.at(0);
  c.x[2] = 7;
  c.at(8.5f);
  EXPECT_EQ(c.alarm, 0);
  EXPECT_EQ(c.firstMoved, 0);
  EXPECT_FLOAT_EQ(c.out, 2.5f);
}

TEST(Curve, StartEmptiesTheTextAndTheSegment) {
  StoreString text = "left over";
  std::int32_t segment = 7;
  runStart("CURVES_2", 5, {{"REV_OUT", &text}, {"segment", &segment}});
  EXPECT_STREQ(text, "");
  EXPECT_EQ(segment, 0);
  Curve c({0, 1}, {0, 1});
  c.at(0.5f);
  EXPECT_STREQ(c.revOut, "untouched");  // never written by a pass
}

// The value on a segment is one fused multiply-add: y + (u - x) x slope rounded once.
TEST(Curve, ValueIsRoundedOnce) {
  const float y0 = 0.37f, y1 = 0.37f + 6 * 0.7f;
  Curve c({0, 3}, {y0, y1});
  const float slope = (y1 - y0) / 3;
  ASSERT_NE(fusedRef(1.3f, slope, y0), unfusedRef(1.3f, slope, y0));
  EXPECT_EQ(c.at(1.3f), fusedRef(1.3f, slope, y0));
}

}  // namespace
