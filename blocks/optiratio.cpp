// The sequencer of the ratio optimizer: tunes the S and P loops one after the other through their
// optimising PIDs, holding the other loop's contribution to the valve demands at a smoothed
// sample while one is under test, and watching for changes that would spoil the test.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "blocks/customfunc.h"

namespace {

// Statuses of the sequence.
constexpr std::int32_t kPowerUp = 0, kReady = 1, kTestingS = 11, kTestingP = 13, kFinishingS = 15,
                       kFinishingP = 16, kStopped = 17;
constexpr std::int32_t kComplete = 18;

// Fault codes raised here (the optimisers' own codes pass through, the P loop's plus 30).
constexpr std::int32_t kSNotIntegrating = 61, kPNotIntegrating = 62, kNoLoopEnabled = 63, kSEnableChanged = 64,
                       kPEnableChanged = 65, kSResponseChanged = 66, kPResponseChanged = 67,
                       kBothIndividual = 68;

// A response time this long tells a PID optimiser to leave its loop alone.
constexpr double kNoResponse = 3e35;

struct State {
  bool started = false;
  double lastSSamplex = 0, lastSSampley = 0, lastPSamplex = 0, lastPSampley = 0;
  double latchedSampleS = 0, latchedSampleP = 0;
  std::int32_t status = kPowerUp, fault = 0, alm = 0;
  std::int32_t latchedSen = 0, latchedPen = 0;
  double latchedSRespTm = 0, latchedPRespTm = 0;
};

State state;

enum : int {
  kHpIn = 0, kLpIn = 1, kS = 2, kP = 4, kD1 = 6, kSMaxAct = 12, kSRespTm = 13, kPMaxAct = 14, kPRespTm = 15,
};
enum : int { kSOptStatus = 0, kSOptFault = 1, kPOptStatus = 2, kPOptFault = 3, kSType = 4, kPType = 5 };
enum : int { kRun = 0, kSEn = 1, kPEn = 2 };
enum : int {
  kHpOut = 0, kLpOut = 1, kMaxActS = 2, kRespTmS = 3, kTypeVar1S = 4, kMaxActP = 5, kRespTmP = 6, kTypeVar1P = 7,
  kDebug = 8,
};

// An optimiser works on loops of process types 3 and 4 (integrating); types up to 2 are tuned
// one at a time.
bool integrating(std::int32_t type) { return type > 2; }

// The first fault that holds, or 0.
std::int32_t faultOf(const State& st, const std::int32_t* ii, const std::int32_t* bi, const double* ai) {
  const bool running = st.status > kReady;
  if (!integrating(ii[kSType])) return kSNotIntegrating;
  if (!integrating(ii[kPType])) return kPNotIntegrating;
  if (bi[kSEn] < 1 && bi[kPEn] < 1) return kNoLoopEnabled;
  if (bi[kSEn] != st.latchedSen && running) return kSEnableChanged;
  if (bi[kPEn] != st.latchedPen && running) return kPEnableChanged;
  if (ai[kSRespTm] != st.latchedSRespTm && running) return kSResponseChanged;
  if (ai[kPRespTm] != st.latchedPRespTm && running) return kPResponseChanged;
  if (ii[kSOptFault] > 0) return ii[kSOptFault];
  // The sum stops at the top of the range: a code within 30 of it would overflow.
  if (ii[kPOptFault] > 0) return std::min(ii[kPOptFault], std::numeric_limits<std::int32_t>::max() - 30) + 30;
  return 0;
}

}  // namespace

void optiRatioPowerUp() { state = State{}; }

double opti_ratio(const char*, std::int32_t*, const double* ai, const std::int32_t* ii, const std::int32_t* bi,
                  float* const* ao, std::int32_t* const* io, std::int32_t* const* bo, double) {
  State& st = state;
  const double s = ai[kS], p = ai[kP];
  const double* d = ai + kD1;
  if (!st.started) {
    st.lastSSamplex = st.lastSSampley = st.latchedSampleS = s;
    st.lastPSamplex = st.lastPSampley = st.latchedSampleP = p;
    st.started = true;
  }
  const double sf = st.lastSSampley + 0.3 * ((s + st.lastSSamplex) * 0.5 - st.lastSSampley);
  st.lastSSampley = sf;
  st.lastSSamplex = s;
  const double pf = st.lastPSampley + 0.3 * ((p + st.lastPSamplex) * 0.5 - st.lastPSampley);
  st.lastPSampley = pf;
  st.lastPSamplex = p;

  std::int32_t enS = 0, enP = 0;
  // The optimiser of an integrating loop sees its actuation through the larger of the loop's
  // two valve coefficients.
  const double dS = d[0] > d[3] ? d[0] : d[3];
  const double dP = d[1] > d[4] ? d[1] : d[4];
  const double maxActS = integrating(ii[kSType]) && ii[kSType] <= 4 ? ai[kSMaxAct] / dS : ai[kSMaxAct];
  const double maxActP = integrating(ii[kPType]) && ii[kPType] <= 4 ? ai[kPMaxAct] / dP : ai[kPMaxAct];
  double respS = ai[kSRespTm], respP = ai[kPRespTm];
  double hpOut = ai[kHpIn], lpOut = ai[kLpIn];

  if (bi[kRun] == 0) {
    // Leaving the sequence clears a fault; one raised while ready stays until the sequence has
    // been commanded and dropped again.
    if (st.status != kReady) {
      st.alm = 0;
      st.fault = 0;
      st.status = kReady;
    }
  } else if (st.fault != 0) {
    st.status = kStopped;
  } else if (const std::int32_t f = faultOf(st, ii, bi, ai); f != 0) {
    st.fault = f;
    st.status = kStopped;
  } else {
    enS = 1, enP = 1;
    if (bi[kSEn] < 1) {
      respS = kNoResponse;
    } else if (bi[kPEn] < 1) {
      respP = kNoResponse;
    }
    switch (st.status) {
      case kReady:
        st.status = kTestingS;
        st.latchedSen = bi[kSEn];
        st.latchedPen = bi[kPEn];
        st.latchedSRespTm = ai[kSRespTm];
        st.latchedPRespTm = ai[kPRespTm];
        st.latchedSampleS = sf;
        st.latchedSampleP = pf;
        break;
      case kTestingS:
        if (ii[kPOptStatus] == 2) respP = kNoResponse;
        hpOut = d[0] * s + d[1] * st.latchedSampleP + d[2];
        lpOut = d[3] * s + d[4] * st.latchedSampleP + d[5];
        if (ii[kSOptStatus] > 11 || bi[kSEn] < 1) {
          enP = 0;
          respS = kNoResponse;
          if (ii[kPOptStatus] <= 1 || bi[kPEn] < 1) st.status = kTestingP;
        }
        break;
      case kTestingP:
        respS = kNoResponse;
        hpOut = d[0] * st.latchedSampleS + d[1] * p + d[2];
        lpOut = d[3] * st.latchedSampleS + d[4] * p + d[5];
        if (ii[kPOptStatus] > 11 || bi[kPEn] < 1) st.status = kFinishingS;
        break;
      case kFinishingS:
        respP = kNoResponse;
        if (ii[kSOptStatus] == 16 || bi[kSEn] < 1) st.status = kFinishingP;
        break;
      case kFinishingP:
        if (ii[kPOptStatus] == 16 || bi[kPEn] < 1) st.status = kComplete;
        break;
      default:
        break;
    }
  }

  // Loops that are not integrating are tuned one at a time, whenever no fault stands.
  if (st.fault == 0) {
    const bool sIndividual = !integrating(ii[kSType]), pIndividual = !integrating(ii[kPType]);
    if (sIndividual && pIndividual && bi[kSEn] == 1 && bi[kPEn] == 1) {
      st.fault = kBothIndividual;
    } else {
      if (sIndividual && bi[kSEn] == 1) enS = 1;
      if (pIndividual && bi[kPEn] == 1) enP = 1;
    }
  }

  *ao[kHpOut] = cFuncReal(hpOut);
  *ao[kLpOut] = cFuncReal(lpOut);
  *ao[kMaxActS] = cFuncReal(maxActS);
  *ao[kRespTmS] = cFuncReal(respS);
  *ao[kTypeVar1S] = 0.0f;
  *ao[kMaxActP] = cFuncReal(maxActP);
  *ao[kRespTmP] = cFuncReal(respP);
  *ao[kTypeVar1P] = 0.0f;
  *ao[kDebug] = static_cast<float>(st.status);
  *io[1] = st.status;
  *io[2] = st.fault;
  *io[3] = st.alm;
  *bo[1] = enS;
  *bo[2] = enP;
  *bo[0] = 1;
  return 0.0;
}
