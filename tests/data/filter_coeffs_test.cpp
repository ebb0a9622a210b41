/*
 * Checks the filter and PID tuning functions, which turn time constants and a sample period into
 * coefficients written through pointers. Time constants that are too small for the period, or NaN,
 * are raised to a floor that grows with the period. The lag and lead tests work out their expected
 * values from that floor, and one table of PID cases is run through both PID functions, so the two
 * must agree with the same numbers.
 */
#include "data/filter_coeffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Expected values below are worked out by hand in real numbers; float32 rounding stays within this.
void expect_close(float got, double want) {
  // The tolerance is absolute up to 1 and relative above: a wanted 9.52 allows about 1.9e-5.
  EXPECT_NEAR(got, want, 2e-6 * std::fmax(1.0, std::fabs(want)));
}

TEST(TuneLag, FloorsTheTimeConstantAtTwoPeriodsOverThreePointOneFour) {
  // The floor is 0.02 / 3.14, about 0.00637, so 0.0063 is just below it. The coefficient is dt /
  // (2 tau + dt), which for tau 0.5 is 0.01 / 1.01.
  const double floored = 0.01 / (2 * 0.02 / 3.14 + 0.01);  // about 0.4398
  struct Case {
    float tau;
    double want;
  } const cases[] = {
      {0.5f, 0.01 / 1.01}, {0.0f, floored}, {0.0063f, floored}, {-3.0f, floored}, {kNaN, floored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tau);
    float coefficient = -1.0f;
    tune_lag(&coefficient, c.tau, 0.01f);
    expect_close(coefficient, c.want);
  }
  float exact = 0.0f;
  tune_lag(&exact, 0.5f, 0.01f);
  EXPECT_EQ(exact, 0.01f / 1.01f);
}

// The lag is a tenth of the lead: 1.0 gives 0.1, so both results divide by 2 x 0.1 + 0.01 = 0.21.
TEST(TuneLead, DerivesItsLagFromTheLeadAsGiven) {
  struct Case {
    float lead, dt;
    double a, b;
  } const cases[] = {
      {1.0f, 0.01f, 0.01 / 0.21, 2.0 / 0.21},
      // Both floors: lag 0.02 / 3.14, lead 0.06 / 3.14.
      {0.0f, 0.01f, 0.01 / (0.04 / 3.14 + 0.01), (0.12 / 3.14) / (0.04 / 3.14 + 0.01)},
      {kNaN, 0.01f, 0.01 / (0.04 / 3.14 + 0.01), (0.12 / 3.14) / (0.04 / 3.14 + 0.01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    float a = -1.0f, b = -1.0f;
    tune_lead(&a, &b, c.lead, c.dt);
    expect_close(a, c.a);
    expect_close(b, c.b);
  }
}

// Lead and lag share the floor of two periods here, 0.04 / 3.14 for a period of 0.02, and each
// enters the formula doubled.
TEST(TuneLeadLag, FloorsBothTimeConstants) {
  struct Case {
    float lead, lag;
    double a, b;
  } const cases[] = {
      {0.5f, 2.0f, 0.02 / 4.02, 1.0 / 4.02},
      {0.0f, kNaN, 0.02 / (0.08 / 3.14 + 0.02), (0.08 / 3.14) / (0.08 / 3.14 + 0.02)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    float a = -1.0f, b = -1.0f;
    tune_lead_lag(&a, &b, c.lead, c.lag, 0.02f);
    expect_close(a, c.a);
    expect_close(b, c.b);
  }
}

using PidFunction = void (*)(float*, float*, float*, float*, std::int32_t, std::uint32_t*,
                             std::int32_t, float, float, float, float, float, float, float, float);

struct PidCase {
  const char* branch;
  // Acts only while R is not above L: then c0 is 0.5, c1 is G, c2 is 0 and held becomes 1.
  // Otherwise the row matches the one without hold.
  std::int32_t hold;
  // When set, c1 alone is multiplied by the period: 2.02 becomes 0.0202.
  std::int32_t scale;
  float G, R, L, S;
  double c0, c1, c2, c3;
  std::uint32_t held;
};

// T = 0.01 s throughout, so 1/T = 100 and h = 0.005.
const PidCase kPidCases[] = {
    {"S <= 0.01", 0, 0, 1.0f, 2.0f, 0.0f, 0.005f, 0.01 / 0.06, 0.06, 1.0 / 0.06, 0.8 / 1.2, 0},
    {"S < 1, slow pole", 0, 0, 1.0f, 2.0f, 0.0f, 0.5f, 0.01 / 0.11, 0.51, 1.0 / 0.11,
     0.98 / 1.02, 0},
    // p = R / S = 800 is above 1/T: d from the rate, then floored at T, p capped at 1/T.
    {"S < 1, fast pole", 0, 0, 1.0f, 400.0f, 0.0f, 0.5f, 0.01 / 0.03, 6.0, 0.005 / 0.03,
     0.5 / 1.5, 0},
    {"S >= 100", 0, 0, 1.0f, 2.0f, 0.0f, 200.0f, 0.01 / 0.06, 1.01, 0.0, 0.99 / 1.01, 0},
    {"1 <= S < 100", 0, 0, 1.0f, 2.0f, 0.0f, 10.0f, 0.01 / 0.03, 1.01, 0.1 / 0.03, 0.99 / 1.01,
     0},
    {"1 <= S < 100, T >= k", 0, 0, 1.0f, 10.0f, 0.0f, 50.0f, 0.01 / 0.03, 1.05, 0.0, 0.95 / 1.05,
     0},
    {"scaled by period", 0, 1, 2.0f, 2.0f, 0.0f, 10.0f, 0.01 / 0.03, 2.02 * 0.01, 0.1 / 0.03,
     0.99 / 1.01, 0},
    {"hold, R <= L", 1, 0, 3.0f, 2.0f, 2.0f, 10.0f, 0.5, 3.0, 0.0, 0.99 / 1.01, 1},
    {"hold, R > L", 1, 0, 1.0f, 2.0f, 1.0f, 10.0f, 0.01 / 0.03, 1.01, 0.1 / 0.03, 0.99 / 1.01, 0},
};

void check_pid(PidFunction pid) {
  for (const PidCase& c : kPidCases) {
    SCOPED_TRACE(c.branch);
    // The start values occur in no row, so an output left unwritten fails, held included.
    float c0 = -9, c1 = -9, c2 = -9, c3 = -9;
    std::uint32_t held = 7;
    // 111, 222 and 333 fill arguments that the expected coefficients do not depend on.
    pid(&c0, &c1, &c2, &c3, c.hold, &held, c.scale, c.G, c.R, 0.01f, 111.0f, 222.0f, 333.0f, c.L,
        c.S);
    expect_close(c0, c.c0);
    expect_close(c1, c.c1);
    expect_close(c2, c.c2);
    expect_close(c3, c.c3);
    EXPECT_EQ(held, c.held);
  }
}

TEST(TunePid, CoefficientsOfEachBranch) { check_pid(tune_pid); }

TEST(TunePid824, SameCoefficientsInItsOwnForm) { check_pid(tune_pid824); }

}  // namespace
