// Points of piecewise-linear curves and cubic splines: segment slopes and intercepts, Hermite
// coefficients and point slopes. The editors keep an abscissa strictly between its neighbours by
// moving it 0.001 past the neighbour it reached, but only while the I/O lock is released (a
// running plant must not see its curve change); they return the I/O-lock state. With equal
// abscissas under the lock the divisions give infinities or NaN, stored as they are.
#pragma once
#include <cstdint>

// slope and intercept of the line through (x1, y1) and (x2, y2).
void cal_slope_intercept(float* slope, float* intercept, float x1, float y1, float x2, float y2);

// Keeps *a below *b.
void crv_less_than_edit(float* a, float* b);
// Keeps *a above *b.
void crv_gtr_than_edit(float* a, float* b);

// Last segment: x1 is edited to stay above x0.
[[nodiscard]] std::int32_t tune_crv_lxy(float* x0, float* y0, float* intercept, float* slope, float* x1,
                          float* y1);
// First segment: x0 is edited to stay below x1.
[[nodiscard]] std::int32_t tune_crv_fxy(float* x0, float* y0, float* intercept, float* slope, float* x1,
                          float* y1);
// Middle point: x1 is edited to stay below x2, then above x0 (which wins).
[[nodiscard]] std::int32_t tune_crv_mxy(float* x0, float* y0, float* intercept1, float* slope1, float* x1,
                          float* y1, float* intercept2, float* slope2, float* x2, float* y2);

// Cubic Hermite segment from (x0, y0) with slope m0 to (x1, y1) with slope m1, over t in 0..1:
// y0 + c1 t + c2 t^2 + c3 t^3.
void tune_spline_g(float* x0, float* y0, float* m0, float* c1, float* c2, float* c3, float* x1,
                   float* y1, float* m1);
// Copies a, b, c to d, e, f.
void tune_spline_gl(float* a, float* b, float* c, float* d, float* e, float* f);

// Slope at an inner point, between the previous and the next point, weighted by w.
[[nodiscard]] std::int32_t tune_spline_im(float* x, float* y, float* slope, float* previousX, float* previousY,
                            float* nextX, float* nextY, float* w);
// Slope at the first point; (xa, ya) is the next point, (xb, yb) the one after it.
[[nodiscard]] std::int32_t tune_spline_fm(float* x, float* y, float* slope, float* xa, float* ya, float* xb,
                            float* yb, float* w);
// Slope at the last point; (xa, ya) is the previous point, (xb, yb) the one before it.
[[nodiscard]] std::int32_t tune_spline_lm(float* x, float* y, float* slope, float* xa, float* ya, float* xb,
                            float* yb, float* w);
