/*
 * Recomputes the coefficients of linear and cubic curve segments from their points. The functions
 * that return a value read the I/O lock once, move the edited abscissa only if the lock is 0, and
 * then divide by differences of the abscissas as they now stand. The move therefore has to come
 * before the calculation, or the coefficients would belong to the old point.
 */
#include "data/curve_edit.h"

#include <cmath>

#include "data/iolock.h"

namespace {

constexpr float kAbscissaGap = 0.001f;

// With a limit of 5, both 5 and 7 become 4.999. A value of 4.9999 is already below and stays, so
// the gap is not a minimum distance.
void keep_below(float* x, float limit) {
  if (*x >= limit) *x = limit - kAbscissaGap;
}

void keep_above(float* x, float limit) {
  if (*x <= limit) *x = limit + kAbscissaGap;
}

}  // namespace

void cal_slope_intercept(float* slope, float* intercept, float x1, float y1, float x2, float y2) {
  *slope = (y2 - y1) / (x2 - x1);
  *intercept = y1 - *slope * x1;
}

void crv_less_than_edit(float* a, float* b) { keep_below(a, *b); }

void crv_gtr_than_edit(float* a, float* b) { keep_above(a, *b); }

std::int32_t tune_crv_lxy(float* x0, float* y0, float* intercept, float* slope, float* x1,
                          float* y1) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) keep_above(x1, *x0);
  cal_slope_intercept(slope, intercept, *x0, *y0, *x1, *y1);
  return lock;
}

std::int32_t tune_crv_fxy(float* x0, float* y0, float* intercept, float* slope, float* x1,
                          float* y1) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) keep_below(x0, *x1);
  cal_slope_intercept(slope, intercept, *x0, *y0, *x1, *y1);
  return lock;
}

std::int32_t tune_crv_mxy(float* x0, float* y0, float* intercept1, float* slope1, float* x1,
                          float* y1, float* intercept2, float* slope2, float* x2, float* y2) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) {
    keep_below(x1, *x2);
    // Only x1 moves, so when the neighbours themselves are out of order the left one wins.
    keep_above(x1, *x0);
  }
  // The middle point ends one segment and starts the next, so both lines are worked out again from
  // the same x1 and y1.
  cal_slope_intercept(slope1, intercept1, *x0, *y0, *x1, *y1);
  *slope2 = (*y2 - *y1) / (*x2 - *x1);
  *intercept2 = *y1 - *x1 * *slope2;
  return lock;
}

// The slopes are multiplied by the width w because t runs from 0 to 1 over the whole segment. The
// three coefficients add up to v, so the curve ends at y1: w = 2, v = 3, m0 = 1 and m1 = 2 give 2,
// 1 and 0.
void tune_spline_g(float* x0, float* y0, float* m0, float* c1, float* c2, float* c3, float* x1,
                   float* y1, float* m1) {
  const float w = *x1 - *x0;
  const float v = *y1 - *y0;
  *c1 = *m0 * w;
  *c2 = std::fmaf(v, 3.0f, -((*m0 + *m0 + *m1) * w));
  *c3 = std::fmaf(v, -2.0f, (*m0 + *m1) * w);
}

void tune_spline_gl(float* a, float* b, float* c, float* d, float* e, float* f) {
  *d = *a;
  *e = *b;
  *f = *c;
}

std::int32_t tune_spline_im(float* x, float* y, float* slope, float* previousX, float* previousY,
                            float* nextX, float* nextY, float* w) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) {
    // As for a curve's middle point, the left neighbour wins.
    keep_below(x, *nextX);
    keep_above(x, *previousX);
  }
  const float s1 = (*y - *previousY) / (*x - *previousX);
  const float s2 = (*nextY - *y) / (*nextX - *x);
  // r is how far the point lies between its neighbours, from 0 to 1. With s1 = 2, s2 = 6 and r =
  // 0.25, a weight of 1 gives the slope 3, 0.5 gives the mean 4, and 0 gives 5.
  const float r = (*x - *previousX) / (*nextX - *previousX);
  const float blend = std::fmaf(1.0f - *w, s2, s1 * *w);
  *slope = std::fmaf((*w + *w - 1.0f) * r, s2 - s1, blend);
  return lock;
}

std::int32_t tune_spline_fm(float* x, float* y, float* slope, float* xa, float* ya, float* xb,
                            float* yb, float* w) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) keep_below(x, *xa);
  const float chord = (*ya - *y) / (*xa - *x);
  // With a weight of 1 the correction gives the slope of the parabola through the three points;
  // with 0 the plain chord remains. For (0,0), (1,1), (2,4) the chord is 1 and the correction 2 -
  // 3 = -1, so the slope is 0.
  const float correction = (*yb - *y) / (*xb - *x) - (*yb - *ya) / (*xb - *xa);
  *slope = std::fmaf(*w, correction, chord);
  return lock;
}

std::int32_t tune_spline_lm(float* x, float* y, float* slope, float* xa, float* ya, float* xb,
                            float* yb, float* w) {
  const std::int32_t lock = Query_IOLOCK();
  if (lock == 0) keep_above(x, *xa);
  const float chord = (*y - *ya) / (*x - *xa);
  // The same parabola rule seen from the other end: at (2,4), after (1,1) and (0,0), the chord is
  // 3 and the correction 2 - 1 = 1, so a weight of 1 gives 4.
  const float correction = (*y - *yb) / (*x - *xb) - (*ya - *yb) / (*xa - *xb);
  *slope = std::fmaf(*w, correction, chord);
  return lock;
}
