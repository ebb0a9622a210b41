/*
 * Turns gains, time constants and the period into filter coefficients and keeps no state between
 * calls. The lag and lead functions floor their time constants first, then divide by 2 x lag + dt.
 * Both PID entry points go through pid_coefficients, which has pid_shape choose d, p and k from
 * the ratio S before it derives the outputs. The form selects only the arrangement of the float
 * operations, so regrouping an expression can change the last bits.
 */
#include "data/filter_coeffs.h"

#include "data/float_limits.h"

using tuning_detail::cap_at;
using tuning_detail::floor_at;

namespace {

// 3.14 rather than pi: the coefficients must match the controller's, bit for bit.
constexpr float kPiApprox = 3.14f;

float time_constant_floor(float dt) { return (dt + dt) / kPiApprox; }

// The PID's derivative time d, pole rate p and derivative gain k, floored and capped by the period.
struct PidShape {
  float d;
  float p;
  float k;
};

enum class PidForm { Plain, Form824 };

// S picks the branch: k is 1/R below 1, 1/(S x R) from 1 up to 100 unless T reaches it, and
// otherwise zero. With R = 2, S = 0.5 and T = 0.1, k is 0.5, p is 4 and d is 0.05, which the floor
// raises to 0.1.
PidShape pid_shape(PidForm form, float R, float T, float S) {
  const float inverseT = 1.0f / T;
  PidShape s{};
  if (S < 1.0f) {
    s.k = 1.0f / R;
    if (S <= 0.01f) {
      s.d = 0.05f * s.k;
      s.p = 1.0f / s.d;
    } else {
      s.p = R / S;
      const bool poleAbovePeriod = form == PidForm::Plain ? inverseT < s.p : T * s.p > 1.0f;
      if (poleAbovePeriod) {
        s.d = 0.05f * s.k;
        s.p = 1.0f / s.d;
      } else {
        s.d = (S * 0.2f) * s.k;
      }
    }
  } else if (S >= 100.0f) {
    s.p = R;
    s.k = 0.0f;
    s.d = 1.0f / (R * 20.0f);
  } else {
    s.k = 1.0f / (S * R);
    if (T >= s.k) {
      s.p = R;
      s.k = 0.0f;
      s.d = 1.0f / (R * 20.0f);
    } else {
      s.p = R;
      s.d = s.k * 0.2f;
    }
  }
  s.d = floor_at(s.d, T);
  s.p = cap_at(s.p, inverseT);
  return s;
}

void pid_coefficients(PidForm form, float* c0, float* c1, float* c2, float* c3, std::int32_t hold,
                      std::uint32_t* holdIndication, std::int32_t scaleByPeriod, float G, float R,
                      float T, float L, float S) {
  const float h = 0.5f * T;
  const PidShape s = pid_shape(form, R, T, S);
  // The cap of p at 1/T keeps q at or below about 0.5 for positive inputs; p = 4 and T = 0.1 give
  // q = 0.2 and c3 = 0.667.
  const float q = s.p * h;
  *c3 = (1.0f - q) / (q + 1.0f);

  // The hold takes h in place of d, so c0 is 0.5, and c1 is G without the scaling by T applied
  // below.
  if (hold != 0 && R <= L) {
    if (form == PidForm::Plain) {
      *c0 = T / (h + h + T);
      *c2 = 0.0f / (h + h + T);
    } else {
      *c0 = h / (h + h);
      *c2 = 0.0f / (h + h);
    }
    *c1 = G;
    *holdIndication = 1;
    return;
  }

  float g;
  if (form == PidForm::Plain) {
    g = ((1.0f / s.p + h) * R) * G;
    *c0 = T / (s.d + s.d + T);
    *c2 = (s.k + s.k) / (s.d + s.d + T);
  } else {
    g = G * (R * (1.0f / s.p + h));
    *c0 = h / (h + s.d);
    *c2 = s.k / (h + s.d);
  }
  *c1 = scaleByPeriod != 0 ? g * T : g;
  *holdIndication = 0;
}

}  // namespace

void tune_lag(float* coefficient, float tau, float dt) {
  tau = floor_at(tau, time_constant_floor(dt));
  *coefficient = dt / (tau + tau + dt);
}

void tune_lead(float* a, float* b, float lead, float dt) {
  // The lag that makes the lead realisable is a tenth of the lead as given, before its own floor.
  const float lag = floor_at(0.1f * lead, time_constant_floor(dt));
  // Three times the floor of the lag.
  lead = floor_at(lead, (dt * 6.0f) / kPiApprox);
  const float d = lag + lag + dt;
  *a = dt / d;
  *b = (lead + lead) / d;
}

// Both times share one floor, so a lead and a lag below it give a + b = 1.
void tune_lead_lag(float* a, float* b, float lead, float lag, float dt) {
  const float m = time_constant_floor(dt);
  lead = floor_at(lead, m);
  lag = floor_at(lag, m);
  const float d = lag + lag + dt;
  *a = dt / d;
  *b = (lead + lead) / d;
}

void tune_pid(float* c0, float* c1, float* c2, float* c3, std::int32_t hold,
              std::uint32_t* holdIndication, std::int32_t scaleByPeriod, float G, float R, float T,
              float, float, float, float L, float S) {
  pid_coefficients(PidForm::Plain, c0, c1, c2, c3, hold, holdIndication, scaleByPeriod, G, R, T, L,
                   S);
}

void tune_pid824(float* c0, float* c1, float* c2, float* c3, std::int32_t hold,
                 std::uint32_t* holdIndication, std::int32_t scaleByPeriod, float G, float R,
                 float T, float, float, float, float L, float S) {
  pid_coefficients(PidForm::Form824, c0, c1, c2, c3, hold, holdIndication, scaleByPeriod, G, R, T,
                   L, S);
}
