/*
 * Checks the functions that edit curve points and derive line or spline coefficients from them.
 * While the I/O lock is released, an edit first moves a point that is out of order to 0.001 beside
 * its neighbour, then computes from the moved point and returns 0, even if nothing had to move.
 * With the lock asserted it returns 1 and leaves the points alone, but still computes. The lock is
 * one global that the tests share, so the fixture clears it around each of them.
 */
#include "data/curve_edit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/iolock.h"

namespace {

// Runs each test with the I/O lock released unless the test asserts it.
class CurveEdit : public testing::Test {
 protected:
  void SetUp() override { _SYS_INFO_C_PWD = 0; }
  void TearDown() override { _SYS_INFO_C_PWD = 0; }
  // Stays asserted until TearDown, so a test makes its unlocked checks first.
  static void lock_outputs() { _SYS_INFO_C_PWD = 1; }
};

TEST_F(CurveEdit, LastSegmentMovesItsEndOnlyWhileUnlocked) {
  float x0 = 5, y0 = 1, x1 = 5, y1 = 2, intercept = 0, slope = 0;
  EXPECT_EQ(tune_crv_lxy(&x0, &y0, &intercept, &slope, &x1, &y1), 0);
  EXPECT_EQ(x1, 5.0f + 0.001f);
  EXPECT_EQ(x0, 5.0f);
  // The rise is 1 over a width of about 0.001. Floats near 5 are some 4.8e-7 apart, so the rounded
  // width can shift the slope by about 0.24.
  EXPECT_NEAR(slope, 1000.0f, 0.5f);
  EXPECT_EQ(intercept, y0 - slope * x0);

  x1 = 5;
  lock_outputs();
  EXPECT_EQ(tune_crv_lxy(&x0, &y0, &intercept, &slope, &x1, &y1), 1);
  EXPECT_EQ(x1, 5.0f);
  // The points keep the same x, so the slope is 1 / 0.
  EXPECT_TRUE(std::isinf(slope));
}

TEST_F(CurveEdit, FirstSegmentMovesItsStart) {
  float x0 = 5, y0 = 0, x1 = 4, y1 = 2, intercept = 0, slope = 0;
  EXPECT_EQ(tune_crv_fxy(&x0, &y0, &intercept, &slope, &x1, &y1), 0);
  EXPECT_EQ(x0, 4.0f - 0.001f);
  EXPECT_EQ(x1, 4.0f);

  x0 = 5;
  lock_outputs();
  EXPECT_EQ(tune_crv_fxy(&x0, &y0, &intercept, &slope, &x1, &y1), 1);
  EXPECT_EQ(x0, 5.0f);
  // Computed from the points as they stand: (2 - 0) / (4 - 5) = -2, and 0 + 2 x 5 = 10.
  EXPECT_FLOAT_EQ(slope, -2.0f);
  EXPECT_FLOAT_EQ(intercept, 10.0f);
}

TEST_F(CurveEdit, MiddlePointStaysBetweenItsNeighboursAndTheLeftOneWins) {
  // The left limit has the last word. In the second row 7 is above the right neighbour 6, but
  // 5.999 would be below the left one at 6.5, so the result is 6.501. Being equal to a neighbour
  // counts as out of order, as 3 becoming 3.001 shows.
  struct Case {
    float x0, x1, x2;
    float want;
  } const cases[] = {
      {3, 7, 6, 6.0f - 0.001f},     // below the right neighbour, still above the left
      {6.5f, 7, 6, 6.5f + 0.001f},  // neighbours out of order: above the left one
      {3, 3, 6, 3.0f + 0.001f},
      {3, 4, 6, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    float x0 = c.x0, y0 = 0, x1 = c.x1, y1 = 1, x2 = c.x2, y2 = 3;
    float i1 = 0, s1 = 0, i2 = 0, s2 = 0;
    EXPECT_EQ(tune_crv_mxy(&x0, &y0, &i1, &s1, &x1, &y1, &i2, &s2, &x2, &y2), 0);
    EXPECT_EQ(x1, c.want);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(x2, c.x2);
  }

  float x0 = 0, y0 = 0, x1 = 2, y1 = 2, x2 = 4, y2 = 8;
  float i1 = 0, s1 = 0, i2 = 0, s2 = 0;
  lock_outputs();
  EXPECT_EQ(tune_crv_mxy(&x0, &y0, &i1, &s1, &x1, &y1, &i2, &s2, &x2, &y2), 1);
  EXPECT_FLOAT_EQ(s1, 1.0f);
  EXPECT_FLOAT_EQ(i1, 0.0f);
  // Second segment, (2, 2) to (4, 8): slope 6 / 2 = 3 and intercept 2 - 3 x 2 = -4.
  EXPECT_FLOAT_EQ(s2, 3.0f);
  EXPECT_FLOAT_EQ(i2, -4.0f);
}

TEST_F(CurveEdit, LimitEditsAndSlopeThroughTwoPoints) {
  float a = 2, b = 2;
  crv_less_than_edit(&a, &b);
  EXPECT_EQ(a, 2.0f - 0.001f);
  a = 1;
  crv_less_than_edit(&a, &b);
  EXPECT_EQ(a, 1.0f);
  a = 2;
  crv_gtr_than_edit(&a, &b);
  EXPECT_EQ(a, 2.0f + 0.001f);
  a = 3;
  crv_gtr_than_edit(&a, &b);
  EXPECT_EQ(a, 3.0f);

  float slope = 0, intercept = 0;
  // The points are (1, 2) and (3, 8), each given as x then y.
  cal_slope_intercept(&slope, &intercept, 1, 2, 3, 8);
  EXPECT_EQ(slope, 3.0f);
  EXPECT_EQ(intercept, -1.0f);
}

TEST_F(CurveEdit, HermiteSegmentCoefficients) {
  // y = x^2 on 0..1: slopes 0 and 2.
  float x0 = 0, y0 = 0, m0 = 0, x1 = 1, y1 = 1, m1 = 2, c1 = -1, c2 = -1, c3 = -1;
  // Here v = 1 and w = 1, so c2 = 3 - (0 + 0 + 2) x 1 = 1.
  tune_spline_g(&x0, &y0, &m0, &c1, &c2, &c3, &x1, &y1, &m1);
  EXPECT_EQ(c1, 0.0f);
  EXPECT_EQ(c2, 1.0f);
  EXPECT_EQ(c3, 0.0f);

  // c2 rounds v x 3 - (2 m0 + m1) w once: values where a separate rounding of v x 3 shows.
  x1 = 1.37f, y0 = 0.1f, y1 = 1.0f, m0 = 0.3f, m1 = 1.7f;
  tune_spline_g(&x0, &y0, &m0, &c1, &c2, &c3, &x1, &y1, &m1);
  const float w = x1 - x0, v = y1 - y0;
  const float tail = (m0 + m0 + m1) * w;
  // Three times a float is exact in double, so the product is not rounded to float before the
  // subtraction. The check after this one proves that these inputs tell the two ways apart.
  EXPECT_EQ(c2, static_cast<float>(static_cast<double>(v) * 3.0 - tail));
  EXPECT_NE(c2, v * 3.0f - tail);

  float d = 0, e = 0, f = 0;
  tune_spline_gl(&x0, &y0, &m0, &d, &e, &f);
  EXPECT_EQ(d, x0);
  EXPECT_EQ(e, y0);
  EXPECT_EQ(f, m0);
}

TEST_F(CurveEdit, SplineSlopesAtInnerFirstAndLastPoints) {
  // Points (0, 0), (1, 1), (3, 5): chords 1 and 2.
  float x = 1, y = 1, slope = 0, px = 0, py = 0, nx = 3, ny = 5, w = 0.5f;
  EXPECT_EQ(tune_spline_im(&x, &y, &slope, &px, &py, &nx, &ny, &w), 0);
  EXPECT_FLOAT_EQ(slope, 1.5f);
  w = 1.0f;
  EXPECT_EQ(tune_spline_im(&x, &y, &slope, &px, &py, &nx, &ny, &w), 0);
  // A weight of 1 gives (2 x 1 + 1 x 2) / 3, each chord weighted by the width of the other; 0.5
  // gave their plain mean.
  EXPECT_FLOAT_EQ(slope, 1.0f + 1.0f / 3.0f);

  float xf = 0, yf = 0, xa = 1, ya = 1, xb = 3, yb = 5;
  w = 0.5f;
  EXPECT_EQ(tune_spline_fm(&xf, &yf, &slope, &xa, &ya, &xb, &yb, &w), 0);
  // The near chord, 1, plus the weight times the difference between the chord over both segments,
  // 5 / 3, and the far chord, 2. The last point mirrors this.
  EXPECT_FLOAT_EQ(slope, 1.0f + 0.5f * (5.0f / 3.0f - 2.0f));

  float xl = 3, yl = 5, xp = 1, yp = 1, xq = 0, yq = 0;
  EXPECT_EQ(tune_spline_lm(&xl, &yl, &slope, &xp, &yp, &xq, &yq, &w), 0);
  EXPECT_FLOAT_EQ(slope, 2.0f + 0.5f * (5.0f / 3.0f - 1.0f));

  // The weighted correction is added with one rounding.
  float y68 = 0x1.466668p+4f, ya68 = 0x1.328f5cp+3f, xa68 = 1.3f, xb68 = 3.7f, yb68 = 5.3f;
  float w68 = 0.37f;
  xf = 0;
  EXPECT_EQ(tune_spline_fm(&xf, &y68, &slope, &xa68, &ya68, &xb68, &yb68, &w68), 0);
  EXPECT_EQ(slope, -0x1.258b3ap+3f);
}

TEST_F(CurveEdit, SplinePointsKeepTheirOrderWhileUnlocked) {
  float slope = 0, y = 1, py = 0, ny = 5, w = 0.5f;
  float x = 4, px = 0, nx = 3;
  EXPECT_EQ(tune_spline_im(&x, &y, &slope, &px, &py, &nx, &ny, &w), 0);
  EXPECT_EQ(x, 3.0f - 0.001f);
  x = -1;
  EXPECT_EQ(tune_spline_im(&x, &y, &slope, &px, &py, &nx, &ny, &w), 0);
  EXPECT_EQ(x, 0.0f + 0.001f);

  float xa = 1, ya = 1, xb = 3, yb = 5;
  x = 1;
  EXPECT_EQ(tune_spline_fm(&x, &y, &slope, &xa, &ya, &xb, &yb, &w), 0);
  EXPECT_EQ(x, 1.0f - 0.001f);
  x = 1;
  EXPECT_EQ(tune_spline_lm(&x, &y, &slope, &xa, &ya, &xb, &yb, &w), 0);
  EXPECT_EQ(x, 1.0f + 0.001f);

  lock_outputs();
  x = 4;
  EXPECT_EQ(tune_spline_im(&x, &y, &slope, &px, &py, &nx, &ny, &w), 1);
  EXPECT_EQ(x, 4.0f);
  x = 1;
  EXPECT_EQ(tune_spline_fm(&x, &y, &slope, &xa, &ya, &xb, &yb, &w), 1);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(tune_spline_lm(&x, &y, &slope, &xa, &ya, &xb, &yb, &w), 1);
  EXPECT_EQ(x, 1.0f);
  // x equals xa and y equals ya, so the chord between them is 0 / 0.
  EXPECT_TRUE(std::isnan(slope) || std::isinf(slope));
}

}  // namespace
