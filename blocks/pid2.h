// The PID block: a proportional action on a lead-lag filtered error plus a reset-feedback state
// that follows the demand actually applied downstream, so a controller that is not selected never
// winds up and takes over without a bump.
#pragma once
#include <cstdint>

// One record per block instance. The owning piece writes the per-pass inputs before every call;
// block start-up writes the pointers and constants once.
struct Pid2Vars {
  float processValue;
  float setPoint;
  float intGain;  // per second
  float propGain;
  float derivRatio;
  float propOnlyThreshold;  // compared with the integral gain when propOnlyEnable is set
  float* prevError;         // hidden words of the block
  float* filtError;
  float* feedback;
  float* prevTrack;
  float* output;  // the block output
  float thresh;
  float lowLimit;
  float highLimit;
  float track;  // the demand applied downstream
  float dt;
  std::int32_t threshMode;  // 0 none, 1 high-side (for a low-signal select), 2 low-side
  std::int32_t rateMode;
  std::uint32_t selected;  // this block's output is the one applied
  std::int32_t propOnlyEnable;
};

// One pass: reads the record and the hidden words, writes the hidden words and the output.
std::int32_t pid2(Pid2Vars* v);

// Lead time, lag time and feedback rate of the reset-feedback law, shared by both PID blocks.
template <typename T>
struct PidShape {
  T lead, lag, rate;
};
template <typename T>
PidShape<T> pidShape(T ieff, T sdr, T dt) {
  PidShape<T> s{};
  if (sdr > T(1)) {
    if (sdr < T(100) && dt <= T(1) / (ieff * sdr)) {
      s.lead = T(1) / (ieff * sdr);
      s.lag = T(0.2) * s.lead;
    } else {
      s.lead = T(0);
      s.lag = T(1) / (T(20) * ieff);
    }
    s.rate = ieff;
  } else {
    s.lead = T(1) / ieff;
    if (sdr > T(0.01) && ieff / sdr <= T(1) / dt) {
      s.rate = ieff / sdr;
      s.lag = T(0.2) * sdr / ieff;
    } else {
      s.lag = T(0.05) / ieff;
      s.rate = T(1) / s.lag;
    }
  }
  if (s.lag < dt) s.lag = dt;
  if (s.rate > T(1) / dt) s.rate = T(1) / dt;
  return s;
}
