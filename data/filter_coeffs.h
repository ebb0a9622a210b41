// Coefficients of discrete lag, lead, lead-lag and PID filters from time constants, gains and the
// rate-group period, in float32 with every operation rounded. Time constants are floored at
// 2 x dt / 3.14 (3.14, not pi); a NaN time constant takes the floor. Results go only through the
// output pointers.
#pragma once
#include <cstdint>

// Lag coefficient dt / (2 tau + dt) for the lag block's bilinear update.
void tune_lag(float* coefficient, float tau, float dt);

void tune_lead(float* a, float* b, float lead, float dt);

void tune_lead_lag(float* a, float* b, float lead, float lag, float dt);

// PID coefficients from gain G, rate R, period T, threshold L and ratio S. While hold is requested
// and R <= L the controller holds (proportional only) and *holdIndication is 1. With scaleByPeriod
// non-zero c1 is multiplied by T. The three unnamed reals are not used.
void tune_pid(float* c0, float* c1, float* c2, float* c3, std::int32_t hold,
              std::uint32_t* holdIndication, std::int32_t scaleByPeriod, float G, float R, float T,
              float, float, float, float L, float S);

// The same coefficients computed in another arrangement of the same formulas; results may differ
// from tune_pid in the last bits.
void tune_pid824(float* c0, float* c1, float* c2, float* c3, std::int32_t hold,
                 std::uint32_t* holdIndication, std::int32_t scaleByPeriod, float G, float R,
                 float T, float, float, float, float L, float S);
