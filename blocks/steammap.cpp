// The custom function blocks of the steam-map arithmetic, all computed in double and stored as
// float32: the map's coefficients from its corner points, the coefficients of every ratio-limiter
// mode for the configuration checks, and the inversion of the map (S and P from the valve
// demands) for the limiter's feedback and for the plant simulator.
#include <cmath>

#include "blocks/customfunc.h"
#include "blocks/mapmodes.h"
#include "executive/finite.h"

namespace {

// The stored result, or 0 when what was stored is not finite.
void storeFiniteOrZero(float* out, double value) {
  *out = cFuncReal(value);
  if (!_finite(*out)) *out = 0.0f;
}

// P of the map at the valve demands HP and LP.
double mapP(const double k[6], double hp, double lp) {
  return (k[3] * hp - k[0] * lp + k[0] * k[5] - k[3] * k[2]) / (k[1] * k[3] - k[0] * k[4]);
}

}  // namespace

// The map from its corner points A, B and C in the S-HP plane, for an extraction (1), admission
// (2) or extraction-and-admission (3) turbine. The LP coefficients come from distances between
// parallel lines of the plane. Coinciding points give infinite or undefined coefficients; the
// configuration checks of the map report them.
double k_calc(const char*, std::int32_t*, const double* ai, const std::int32_t* ii, const std::int32_t*,
              float* const* ao, std::int32_t* const*, std::int32_t* const* bo, double) {
  const double sa = ai[0], ha = ai[1], sb = ai[2], hb = ai[3], sc = ai[4], hc = ai[5], e = ai[6];
  const double cbSlope = (hb - hc) / (sb - sc);
  const double cbInt = hb - cbSlope * sb;
  const double caSlope = (ha - hc) / (sa - sc);
  const double caInt = ha - caSlope * sa;
  const double bgInt = hb - sb * caSlope;  // through B, parallel to CA
  const double agInt = ha - sa * cbSlope;  // through A, parallel to CB
  auto hpCalc = [](double x, double slope, double intercept) { return slope * x + intercept; };
  auto r = [](double m) { return std::sqrt(m * m + 1.0); };

  double k[6];
  switch (ii[0]) {
    case 1: {
      k[0] = caSlope;
      k[1] = (hb - hpCalc(sb, caSlope, caInt)) / 100.0;
      k[2] = caInt;
      k[3] = 100.0 / (sa - sc);
      const double lp0Int = cbInt;
      const double lpDist = (lp0Int - agInt) / r(cbSlope);
      const double posInt = hpCalc(sb, caSlope, caInt) - sb * cbSlope;
      k[4] = -((lp0Int - posInt) / r(cbSlope)) / lpDist;
      k[5] = ((lp0Int - caInt) / r(cbSlope)) / lpDist * 100.0;
      break;
    }
    case 2: {
      k[0] = cbSlope;
      k[1] = (ha - (sa * cbSlope + cbInt)) / -100.0;
      k[2] = agInt;
      k[3] = 100.0 / (sc - sb);
      const double lp0Int = bgInt;
      const double lpDist = (bgInt - caInt) / r(caSlope);
      const double posInt = (sb * cbSlope + agInt) - sb * caSlope;
      k[4] = -((lp0Int - posInt) / r(caSlope)) / lpDist;
      k[5] = ((lp0Int - agInt) / r(caSlope)) / lpDist * 100.0;
      break;
    }
    case 3: {
      k[0] = caSlope;
      k[1] = (hb - hpCalc(sb, caSlope, caInt)) / (100.0 - e);
      k[2] = caInt - e * (bgInt - caInt) / (100.0 - e);
      k[3] = 100.0 / (sa - sc);
      const double lp0Int = cbInt;
      const double lpDist = (cbInt - agInt) / r(cbSlope);
      const double posInt = hpCalc(sb, caSlope, caInt) - sb * cbSlope;
      k[4] = (lp0Int - posInt) / r(cbSlope) / lpDist * -100.0 / (100.0 - e);
      // K6 is measured from K3 as it is stored.
      const double storedK3 = cFuncReal(k[2]);
      k[5] = ((lp0Int - storedK3) / r(cbSlope)) / lpDist * 100.0;
      break;
    }
    default:
      *bo[0] = 1;
      return 0.0;  // an unknown type keeps the coefficients it had
  }
  for (int i = 0; i < 6; ++i) *ao[i] = cFuncReal(k[i]);
  *bo[0] = 1;
  return 0.0;
}

// The coefficients D1 ... D6 of the ratio-limiter modes 1 ... 5, six outputs per mode. A map
// that makes a divisor zero passes its infinities on: the checks that read them test signs.
double map_check(const char*, std::int32_t*, const double* ai, const std::int32_t*, const std::int32_t*,
                 float* const* ao, std::int32_t* const*, std::int32_t* const* bo, double) {
  for (int mode = 1; mode <= 5; ++mode) {
    const std::array<double, 6> d = mapModeCoefficients(mode, ai);
    for (int i = 0; i < 6; ++i) *ao[6 * (mode - 1) + i] = cFuncReal(d[i]);
  }
  *bo[0] = 1;
  return 0.0;
}

// S and P that the applied valve demands stand for. While the limiter's transfer ramp X is below
// 1, S blends from the HP demand alone (X = 0) to the exact inverse of the map (X = 1); an
// admission turbine blends against the LP demand the set point P0 would give.
double ratio_lim_fdbk(const char*, std::int32_t*, const double* ai, const std::int32_t* ii, const std::int32_t*,
                      float* const* ao, std::int32_t* const*, std::int32_t* const* bo, double) {
  const double* k = ai;
  const double k1 = k[0], k2 = k[1], k3 = k[2], k4 = k[3], k5 = k[4], k6 = k[5];
  const double hp = ai[6], lp = ai[7], x = ai[8], p0 = ai[9];
  const double den = cFuncReal(k1 * k5 - k2 * k4);
  const double lpEa0 = cFuncReal((den * p0 + k4 * hp - k4 * k3 + k1 * k6) / k1);
  double s;
  if (ii[0] == 2 || ii[0] == 3) {
    s = x == 0.0 ? hp
                 : (hp - k3 * x - k2 * lp / k5 + lpEa0 * k2 * (1.0 - x) / k5 + x * k2 * k6 / k5) /
                       (k1 * x - k2 * k4 * x / k5 + 1.0 - x);
  } else {
    s = (k2 * lp * x - k2 * k6 * x - k5 * hp + k5 * k3 * x) / (k2 * k4 * x - k1 * k5 * x - k5 + k5 * x);
  }
  storeFiniteOrZero(ao[0], s);
  storeFiniteOrZero(ao[1], mapP(k, hp, lp));
  *bo[0] = 1;
  return 0.0;
}

// The plant simulator's view of the map: S and P from the simulated valve positions, and the
// exhaust and inlet signals they stand for.
double rev_map(const char*, std::int32_t*, const double* ai, const std::int32_t*, const std::int32_t*,
               float* const* ao, std::int32_t* const*, std::int32_t* const* bo, double) {
  const double* k = ai;
  const double hp = ai[6], lp = ai[7];
  storeFiniteOrZero(ao[0], (k[4] * hp - k[1] * lp + k[1] * k[5] - k[4] * k[2]) / (k[0] * k[4] - k[1] * k[3]));
  storeFiniteOrZero(ao[1], mapP(k, hp, lp));
  storeFiniteOrZero(ao[2], lp);
  *ao[3] = cFuncReal(100.0 - hp);
  *bo[0] = 1;
  return 0.0;
}
