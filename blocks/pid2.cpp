/*
 * Runs one PID pass on a caller-owned record: the error goes through a lead-lag filter, its scaled
 * result is added to a feedback state that relaxes toward the applied demand, and the limited sum
 * becomes the output.
 */
#include "blocks/pid2.h"

#include "executive/finite.h"

std::int32_t pid2(Pid2Vars* v) {
  const float dt = v->dt;
  const float ieff = v->intGain > 0.0f ? v->intGain : 0.001f;
  const PidShape<float> s = pidShape(ieff, v->derivRatio, dt);
  float k = v->intGain * v->propGain * (dt / 2.0f + 1.0f / s.rate);
  if (v->rateMode == 1) k *= dt;

  const float e = v->setPoint - v->processValue;
  const bool propOnly = v->propOnlyEnable != 0 && v->propOnlyThreshold >= v->intGain;
  float& d = *v->filtError;
  const float k1 = 2.0f * s.lead / (dt + 2.0f * s.lag);
  if (k1 == 0.0f || propOnly) {
    d = e;
  } else {
    const float k2 = dt / (dt + 2.0f * s.lag);
    d = d + k1 * (e - *v->prevError) + k2 * (e + *v->prevError - 2.0f * d);
  }
  if (!_finite(d)) d = 0.0f;

  // pidShape caps the rate at 1/dt, so a is at most 0.5 and x closes on track without
  // overshooting.
  const float a = s.rate * dt / 2.0f;
  float& x = *v->feedback;
  x = v->track + (x - v->track) * (1.0f - a) / (1.0f + a);
  if (v->rateMode == 1) x += v->track - *v->prevTrack;
  if (!_finite(x)) x = 0.0f;

  float y = propOnly ? v->propGain * e : k * d + x;
  if (y > v->highLimit) y = v->highLimit;
  if (y < v->lowLimit) y = v->lowLimit;
  // A gain that is itself not finite must not carry a non-finite demand to the valves.
  if (!_finite(y)) y = 0.0f;
  // This must follow the limits, which would pull highLimit + 1 back to highLimit.
  if (v->selected == 0) {
    if (v->threshMode == 1 && d > v->thresh) y = v->highLimit + 1.0f;
    if (v->threshMode == 2 && d < -v->thresh) y = v->lowLimit - 1.0f;
  }
  *v->prevError = e;
  *v->prevTrack = v->track;
  *v->output = y;
  return 0;
}
