// The extraction/admission ratio limiter `RATIO_LIM2`: two controlled demands in, the HP and LP
// valve demands out, through the linear steam map
//   HP = K1·S + K2·P + K3,   LP = K4·S + K5·P + K6.
// Five alternative modes let the inlet-pressure or exhaust-pressure controller drive a valve
// directly in place of S or P. The block keeps its memory in its own outputs, read back through
// the record at the start of each pass.
#pragma once
#include <cstdint>

// Where the block's outputs live; filled once at start-up and never changed.
struct RatioLimParams {
  float* HP_DMD;
  float* LP_DMD;
  float* S_FDBK;
  float* P_FDBK;
  float* R_FDBK;
  float* D1;
  float* D2;
  float* D3;
  float* D4;
  float* D5;
  float* D6;
  std::int32_t* MODE;
  std::int32_t* ALT_MODE_ACT;
  std::int32_t* MODE_XFER_INH;
  std::int32_t* MAP_LIMITD;
  std::int32_t* K_ILLEGAL;
  std::int32_t* MAX_P_LMT;
  std::int32_t* MIN_P_LMT;
  std::int32_t* MAX_S_LMT;
  std::int32_t* MAX_LP_LMT;
  std::int32_t* MIN_LP_LMT;
  std::int32_t* MAX_HP_LMT;
  std::int32_t* MIN_HP_LMT;
  std::int32_t* MIN_FLW_LMT;
};

// One pass. Booleans are 0/1 words. The valve demands may come out not finite when the map's
// coefficients make a divisor zero (K_ILLEGAL is then set); the owning piece passes them on
// through ratiolimFinish.
void ratiolim(std::int32_t MODE_SEL, std::int32_t XFER_REQ, std::int32_t INH_XFER, std::int32_t FORCE_MODE_0,
              std::int32_t MINFLOW_ENBL, std::int32_t LP_MAX_PRIO, std::int32_t LP_MIN_PRIO,
              std::int32_t HP_MAX_PRIO, float K1, float K2, float K3, float K4, float K5, float K6, float S_DMD,
              float P_DMD, float INLET_DMD, float EXH_DMD, float S_MAX, float MODE_XFER_THRESH, float HP_MAX,
              float LP_MAX, float HP_MIN, float LP_MIN, float S0, float S100, float HP_FDBK, float LP_FDBK,
              float SPARE_1, float SPARE_2, float SPARE_3, std::int32_t HP_MIN_PRIO, std::int32_t P_MAX_PRIO,
              std::int32_t P_MIN_PRIO, std::int32_t S_MAX_PRIO, RatioLimParams* rp);

// What the owning piece does right after the call: a valve demand or feedback that is not finite
// becomes 0, so no division by a zero coefficient reaches the valves.
void ratiolimFinish(const RatioLimParams& rp);
