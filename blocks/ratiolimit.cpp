// One pass of the ratio limiter: coefficient check, transfer permissive and mode decision from the
// previous pass's outputs, the mode's coefficients and inputs, bounding, valve demands, and the
// feedback S and P recomputed from the valve demands actually applied. Nothing but K_ILLEGAL is
// written before the end, so every read-back sees the previous pass.
#include "blocks/ratiolimit.h"

#include <array>
#include <cmath>

#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/limitbounds.h"
#include "blocks/mapmodes.h"
#include "executive/finite.h"

namespace {

// A demand and the running point agree when their difference, truncated to a whole number, is
// smaller than the threshold. A difference that is not a number never agrees, nor does one beyond
// the 32-bit range (truncation saturates there).
bool agrees(float demand, float running, float threshold) {
  const float d = demand - running;
  if (!(std::fabs(d) < 2147483648.0f)) return false;
  const double whole = std::fabs(static_cast<double>(realToInt(d)));
  return whole < static_cast<double>(threshold);
}

// The pair each mode must agree on: bit 0 S, bit 1 P, bit 2 HP, bit 3 LP.
constexpr unsigned kPairOfMode[6] = {0b0011, 0b0101, 0b0110, 0b1001, 0b1010, 0b1100};

// Into 0 ... 100. A speed, extraction or exhaust demand that is not a number counts as 0, the
// bottom of its range: the bounds then bring that into the map, so the valves stay at a point
// of the map rather than a not-a-number reaching them.
float clampDemand(float x) { return x > 100.0f ? 100.0f : (x >= 0.0f ? x : 0.0f); }

float finiteOrZero(float x) { return _finite(x) ? x : 0.0f; }

}  // namespace

void ratiolim(std::int32_t MODE_SEL, std::int32_t XFER_REQ, std::int32_t INH_XFER, std::int32_t FORCE_MODE_0,
              std::int32_t MINFLOW_ENBL, std::int32_t LP_MAX_PRIO, std::int32_t LP_MIN_PRIO,
              std::int32_t HP_MAX_PRIO, float K1, float K2, float K3, float K4, float K5, float K6, float S_DMD,
              float P_DMD, float INLET_DMD, float EXH_DMD, float S_MAX, float MODE_XFER_THRESH, float HP_MAX,
              float LP_MAX, float HP_MIN, float LP_MIN, float S0, float S100, float HP_FDBK, float LP_FDBK,
              float /*SPARE_1*/, float /*SPARE_2*/, float /*SPARE_3*/, std::int32_t HP_MIN_PRIO,
              std::int32_t P_MAX_PRIO, std::int32_t P_MIN_PRIO, std::int32_t S_MAX_PRIO, RatioLimParams* rp) {
  // Each test is written so that a coefficient that is not a number fails it.
  const bool legal = static_cast<double>(K1) >= 0.001 && static_cast<double>(K2) >= 0.001 &&
                     static_cast<double>(K4) >= 0.001 && static_cast<double>(K5) <= -0.001;
  *rp->K_ILLEGAL = legal ? 0 : 1;

  RatioMap map;
  const float k[6] = {K1, K2, K3, K4, K5, K6};
  for (int i = 0; i < 6; ++i) map.k[i] = k[i];
  map.f = K1 * K5 - K2 * K4;
  map.m = 1.0f / ((S100 - S0) / S_MAX);
  map.b = ((S0 * map.m) * -100.0f) / S_MAX;

  // Transfer permissive, against the previous pass's running point.
  const bool selValid = static_cast<std::uint32_t>(MODE_SEL) <= 5u;
  bool permitted = false;
  if (selValid) {
    const unsigned agreeing = (agrees(S_DMD, *rp->S_FDBK, MODE_XFER_THRESH) ? 0b0001u : 0u) |
                              (agrees(P_DMD, *rp->P_FDBK, MODE_XFER_THRESH) ? 0b0010u : 0u) |
                              (agrees(INLET_DMD, *rp->HP_DMD, MODE_XFER_THRESH) ? 0b0100u : 0u) |
                              (agrees(EXH_DMD, *rp->LP_DMD, MODE_XFER_THRESH) ? 0b1000u : 0u);
    const unsigned pair = kPairOfMode[MODE_SEL];
    permitted = (agreeing & pair) == pair && INH_XFER == 0;
  }

  std::int32_t mode = *rp->MODE;
  std::int32_t alt = *rp->ALT_MODE_ACT;
  if (FORCE_MODE_0 == 1) {
    mode = 0;
    alt = 0;
  } else if (permitted && XFER_REQ == 1) {
    mode = MODE_SEL < 1 ? 0 : MODE_SEL;
    alt = MODE_SEL < 1 ? 0 : 1;
  }

  // The unreachable state (an alternative mode flagged with MODE outside 1 ... 5) runs with no
  // bound and all coefficients 1.
  const int working = alt == 0 ? 0 : (mode >= 1 && mode <= 5 ? mode : -1);
  const std::array<float, 6> coefficients = mapModeCoefficients(working, k);
  for (int i = 0; i < 6; ++i) map.a[i] = coefficients[i];

  const float inlet = INLET_DMD > HP_MIN ? INLET_DMD : HP_MIN;
  float u = 0.0f, v = 0.0f;
  switch (working) {
    case 0: u = S_DMD, v = P_DMD; break;
    case 1: u = S_DMD, v = inlet; break;
    case 2: u = inlet, v = P_DMD; break;
    case 3: u = S_DMD, v = EXH_DMD; break;
    case 4: u = EXH_DMD, v = P_DMD; break;
    case 5: u = inlet, v = EXH_DMD; break;
    default: break;
  }

  const RatioLimits lim{HP_MAX, HP_MIN, LP_MAX, LP_MIN, MINFLOW_ENBL == 1};
  const RatioPriorities prio{LP_MAX_PRIO == 1, LP_MIN_PRIO == 1, HP_MAX_PRIO == 1, HP_MIN_PRIO == 1,
                             P_MAX_PRIO == 1,  P_MIN_PRIO == 1,  S_MAX_PRIO == 1};
  const RatioBounded r = boundRatioInputs(working, clampDemand(u), clampDemand(v), map, lim, prio);

  const float* a = map.a;
  float hp = a[1] * r.v + a[0] * r.u + a[2];
  if (hp < 0.0f) hp = 0.0f;
  if (hp > HP_MAX) hp = HP_MAX;
  float lp = a[4] * r.v + a[3] * r.u + a[5];
  if (lp > 100.0f) lp = 100.0f;

  // Always the raw map: the running point in S and P, whatever pair is controlled.
  const float sFdbk = finiteOrZero((K5 * HP_FDBK - K2 * LP_FDBK + K2 * K6 - K3 * K5) / map.f);
  const float pFdbk = finiteOrZero((K4 * HP_FDBK - K1 * LP_FDBK + K1 * K6 - K3 * K4) / (K2 * K4 - K1 * K5));

  *rp->R_FDBK = LP_FDBK;
  *rp->MODE_XFER_INH = permitted ? 0 : 1;
  *rp->MAP_LIMITD = r.flags != 0 ? 1 : 0;
  *rp->MAX_P_LMT = (r.flags & kMaxP) ? 1 : 0;
  *rp->MIN_P_LMT = (r.flags & kMinP) ? 1 : 0;
  *rp->MAX_S_LMT = (r.flags & kMaxS) ? 1 : 0;
  *rp->MAX_LP_LMT = (r.flags & kMaxLp) ? 1 : 0;
  *rp->MIN_LP_LMT = (r.flags & kMinLp) ? 1 : 0;
  *rp->MAX_HP_LMT = (r.flags & kMaxHp) ? 1 : 0;
  *rp->MIN_HP_LMT = (r.flags & kMinHp) ? 1 : 0;
  *rp->MIN_FLW_LMT = (r.flags & kMinFlw) ? 1 : 0;
  float* const d[6] = {rp->D1, rp->D2, rp->D3, rp->D4, rp->D5, rp->D6};
  for (int i = 0; i < 6; ++i) *d[i] = a[i];
  *rp->HP_DMD = hp;
  *rp->LP_DMD = lp;
  *rp->S_FDBK = sFdbk;
  *rp->P_FDBK = pFdbk;
  *rp->MODE = mode;
  *rp->ALT_MODE_ACT = alt;
}

void ratiolimFinish(const RatioLimParams& rp) {
  *rp.HP_DMD = finiteOrZero(*rp.HP_DMD);
  *rp.LP_DMD = finiteOrZero(*rp.LP_DMD);
  *rp.S_FDBK = finiteOrZero(*rp.S_FDBK);
  *rp.P_FDBK = finiteOrZero(*rp.P_FDBK);
}

namespace {

using namespace fields;

// The block's outputs in the order of its record, then its inputs in the order of the call.
constexpr FieldDef kRatioLim[] = {
    out("HP_DMD", Real),        out("LP_DMD", Real),      out("S_FDBK", Real),      out("P_FDBK", Real),
    out("R_FDBK", Real),        out("D1", Real),          out("D2", Real),          out("D3", Real),
    out("D4", Real),            out("D5", Real),          out("D6", Real),          out("MODE", Int),
    out("ALT_MODE_ACT", Bool),  out("MODE_XFER_INH", Bool), out("MAP_LIMITD", Bool), out("K_ILLEGAL", Bool),
    out("MAX_P_LMT", Bool),     out("MIN_P_LMT", Bool),   out("MAX_S_LMT", Bool),   out("MAX_LP_LMT", Bool),
    out("MIN_LP_LMT", Bool),    out("MAX_HP_LMT", Bool),  out("MIN_HP_LMT", Bool),  out("MIN_FLW_LMT", Bool),
    in("MODE_SEL", Int),        in("XFER_REQ", Bool),     in("INH_XFER", Bool),     in("FORCE_MODE_0", Bool),
    in("MINFLOW_ENBL", Bool),   in("LP_MAX_PRIO", Bool),  in("LP_MIN_PRIO", Bool),  in("HP_MAX_PRIO", Bool),
    in("K1", Real),             in("K2", Real),           in("K3", Real),           in("K4", Real),
    in("K5", Real),             in("K6", Real),           in("S_DMD", Real),        in("P_DMD", Real),
    in("INLET_DMD", Real),      in("EXH_DMD", Real),      in("S_MAX", Real),        in("MODE_XFER_THRESH", Real),
    in("HP_MAX", Real),         in("LP_MAX", Real),       in("HP_MIN", Real),       in("LP_MIN", Real),
    in("S0", Real),             in("S100", Real),         in("HP_FDBK", Real),      in("LP_FDBK", Real),
    in("SPARE_1", Real),        in("SPARE_2", Real),      in("SPARE_3", Real),      in("HP_MIN_PRIO", Bool),
    in("P_MAX_PRIO", Bool),     in("P_MIN_PRIO", Bool),   in("S_MAX_PRIO", Bool),
};
constexpr Field<Real> kHpDmd = fieldOf(kRatioLim, "HP_DMD");
constexpr Field<Real> kLpDmd = fieldOf(kRatioLim, "LP_DMD");
constexpr Field<Real> kSFdbk = fieldOf(kRatioLim, "S_FDBK");
constexpr Field<Real> kPFdbk = fieldOf(kRatioLim, "P_FDBK");
constexpr Field<Real> kRFdbk = fieldOf(kRatioLim, "R_FDBK");
constexpr Field<Real> kD1 = fieldOf(kRatioLim, "D1");
constexpr Field<Real> kD2 = fieldOf(kRatioLim, "D2");
constexpr Field<Real> kD3 = fieldOf(kRatioLim, "D3");
constexpr Field<Real> kD4 = fieldOf(kRatioLim, "D4");
constexpr Field<Real> kD5 = fieldOf(kRatioLim, "D5");
constexpr Field<Real> kD6 = fieldOf(kRatioLim, "D6");
constexpr Field<Int> kMode = fieldOf(kRatioLim, "MODE");
constexpr Field<Bool> kAltModeAct = fieldOf(kRatioLim, "ALT_MODE_ACT");
constexpr Field<Bool> kModeXferInh = fieldOf(kRatioLim, "MODE_XFER_INH");
constexpr Field<Bool> kMapLimitd = fieldOf(kRatioLim, "MAP_LIMITD");
constexpr Field<Bool> kKIllegal = fieldOf(kRatioLim, "K_ILLEGAL");
constexpr Field<Bool> kMaxPLmt = fieldOf(kRatioLim, "MAX_P_LMT");
constexpr Field<Bool> kMinPLmt = fieldOf(kRatioLim, "MIN_P_LMT");
constexpr Field<Bool> kMaxSLmt = fieldOf(kRatioLim, "MAX_S_LMT");
constexpr Field<Bool> kMaxLpLmt = fieldOf(kRatioLim, "MAX_LP_LMT");
constexpr Field<Bool> kMinLpLmt = fieldOf(kRatioLim, "MIN_LP_LMT");
constexpr Field<Bool> kMaxHpLmt = fieldOf(kRatioLim, "MAX_HP_LMT");
constexpr Field<Bool> kMinHpLmt = fieldOf(kRatioLim, "MIN_HP_LMT");
constexpr Field<Bool> kMinFlwLmt = fieldOf(kRatioLim, "MIN_FLW_LMT");
constexpr Field<Int> kModeSel = fieldOf(kRatioLim, "MODE_SEL");
constexpr Field<Bool> kXferReq = fieldOf(kRatioLim, "XFER_REQ");
constexpr Field<Bool> kInhXfer = fieldOf(kRatioLim, "INH_XFER");
constexpr Field<Bool> kForceMode0 = fieldOf(kRatioLim, "FORCE_MODE_0");
constexpr Field<Bool> kMinflowEnbl = fieldOf(kRatioLim, "MINFLOW_ENBL");
constexpr Field<Bool> kLpMaxPrio = fieldOf(kRatioLim, "LP_MAX_PRIO");
constexpr Field<Bool> kLpMinPrio = fieldOf(kRatioLim, "LP_MIN_PRIO");
constexpr Field<Bool> kHpMaxPrio = fieldOf(kRatioLim, "HP_MAX_PRIO");
constexpr Field<Real> kK1 = fieldOf(kRatioLim, "K1");
constexpr Field<Real> kK2 = fieldOf(kRatioLim, "K2");
constexpr Field<Real> kK3 = fieldOf(kRatioLim, "K3");
constexpr Field<Real> kK4 = fieldOf(kRatioLim, "K4");
constexpr Field<Real> kK5 = fieldOf(kRatioLim, "K5");
constexpr Field<Real> kK6 = fieldOf(kRatioLim, "K6");
constexpr Field<Real> kSDmd = fieldOf(kRatioLim, "S_DMD");
constexpr Field<Real> kPDmd = fieldOf(kRatioLim, "P_DMD");
constexpr Field<Real> kInletDmd = fieldOf(kRatioLim, "INLET_DMD");
constexpr Field<Real> kExhDmd = fieldOf(kRatioLim, "EXH_DMD");
constexpr Field<Real> kSMax = fieldOf(kRatioLim, "S_MAX");
constexpr Field<Real> kModeXferThresh = fieldOf(kRatioLim, "MODE_XFER_THRESH");
constexpr Field<Real> kHpMax = fieldOf(kRatioLim, "HP_MAX");
constexpr Field<Real> kLpMax = fieldOf(kRatioLim, "LP_MAX");
constexpr Field<Real> kHpMin = fieldOf(kRatioLim, "HP_MIN");
constexpr Field<Real> kLpMin = fieldOf(kRatioLim, "LP_MIN");
constexpr Field<Real> kS0 = fieldOf(kRatioLim, "S0");
constexpr Field<Real> kS100 = fieldOf(kRatioLim, "S100");
constexpr Field<Real> kHpFdbk = fieldOf(kRatioLim, "HP_FDBK");
constexpr Field<Real> kLpFdbk = fieldOf(kRatioLim, "LP_FDBK");
constexpr Field<Real> kSpare1 = fieldOf(kRatioLim, "SPARE_1");
constexpr Field<Real> kSpare2 = fieldOf(kRatioLim, "SPARE_2");
constexpr Field<Real> kSpare3 = fieldOf(kRatioLim, "SPARE_3");
constexpr Field<Bool> kHpMinPrio = fieldOf(kRatioLim, "HP_MIN_PRIO");
constexpr Field<Bool> kPMaxPrio = fieldOf(kRatioLim, "P_MAX_PRIO");
constexpr Field<Bool> kPMinPrio = fieldOf(kRatioLim, "P_MIN_PRIO");
constexpr Field<Bool> kSMaxPrio = fieldOf(kRatioLim, "S_MAX_PRIO");

// The record is the block's own output fields; the call and the piece's finite rule follow.
void ratioLimStep(const BlockFrame& f) {
  RatioLimParams rp{
      &f[kHpDmd], &f[kLpDmd], &f[kSFdbk], &f[kPFdbk], &f[kRFdbk], &f[kD1], &f[kD2], &f[kD3], &f[kD4], &f[kD5], &f[kD6],
      &f[kMode], &f[kAltModeAct], &f[kModeXferInh], &f[kMapLimitd], &f[kKIllegal], &f[kMaxPLmt], &f[kMinPLmt],
      &f[kMaxSLmt], &f[kMaxLpLmt], &f[kMinLpLmt], &f[kMaxHpLmt], &f[kMinHpLmt], &f[kMinFlwLmt],
  };
  ratiolim(f[kModeSel], f[kXferReq], f[kInhXfer], f[kForceMode0], f[kMinflowEnbl], f[kLpMaxPrio], f[kLpMinPrio],
           f[kHpMaxPrio], f[kK1], f[kK2], f[kK3], f[kK4], f[kK5], f[kK6], f[kSDmd], f[kPDmd], f[kInletDmd], f[kExhDmd],
           f[kSMax], f[kModeXferThresh], f[kHpMax], f[kLpMax], f[kHpMin], f[kLpMin], f[kS0], f[kS100], f[kHpFdbk],
           f[kLpFdbk], f[kSpare1], f[kSpare2], f[kSpare3], f[kHpMinPrio], f[kPMaxPrio], f[kPMinPrio], f[kSMaxPrio],
           &rp);
  ratiolimFinish(rp);
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "RATIO_LIM2", .fields = kRatioLim, .step = ratioLimStep},
};

}  // namespace

std::span<const BlockTypeDef> ratioLimiterTypes() { return kTypes; }
