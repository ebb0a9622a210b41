// PID records wired to storage of their own, as block start-up wires them to the value arrays,
// and the first-order-plus-dead-time process the loops of the tests and benchmarks control.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks/pid2.h"
#include "blocks/pidopti.h"

struct Pid2Block {
  float hidden[4] = {};
  float out = 0.0f;
  Pid2Vars v{};
  explicit Pid2Block(float dt, std::int32_t threshMode = 1, std::int32_t rateMode = 0) {
    v.prevError = &hidden[0];
    v.filtError = &hidden[1];
    v.feedback = &hidden[2];
    v.prevTrack = &hidden[3];
    v.output = &out;
    v.lowLimit = 0.0f;
    v.highLimit = 100.0f;
    v.dt = dt;
    v.threshMode = threshMode;
    v.rateMode = rateMode;
  }
  Pid2Block(const Pid2Block&) = delete;
  float step() {
    pid2(&v);
    return out;
  }
};

struct OptiBlock {
  float out = 0.0f, procErr = 0.0f, calcP = 0.0f, calcI = 0.0f, calcSdr = 0.0f, monitor = 0.0f;
  float hidden[6] = {};
  std::int32_t status = 0, alarm = 0, fault = 0, latch = 0;
  std::int32_t initialised = 0, prevReset = 0, prevEnable = 0;
  PidOptiState state{};
  PidOptiState* handle = &state;
  double reference = 0.0;
  PidOptiVars v{};
  explicit OptiBlock(float dt) {
    v.prevError = &hidden[0];
    v.filtError = &hidden[1];
    v.feedback = &hidden[2];
    v.prevTrack = &hidden[3];
    v.filtMeas = &hidden[4];
    v.filtOut = &hidden[5];
    v.output = &out;
    v.calcP = &calcP;
    v.calcI = &calcI;
    v.calcSdr = &calcSdr;
    v.status = &status;
    v.alarm = &alarm;
    v.fault = &fault;
    v.procError = &procErr;
    v.dt = dt;
    v.stateHandle = &handle;
    v.initialisedMirror = &initialised;
    v.reference = &reference;
    v.monitor = &monitor;
    v.prevResetMirror = &prevReset;
    v.prevEnableMirror = &prevEnable;
    v.faultLatchMirror = &latch;
    v.movingLimitCheck = 1;
    v.selected = 1;
    v.thresh = 100.0f;
    v.threshMode = 1;
    v.form = 3;
    v.procType = 1;
    v.fastSlow = 50.0f;
  }
  OptiBlock(const OptiBlock&) = delete;
  float step(std::int32_t mode = 0) {
    pid_opti(&v, mode);
    return out;
  }
};

// y' = (K (u(t - L) - u0) + y0 - y) / T, sampled exactly for an input held over each period.
class Fopdt {
 public:
  Fopdt(double gain, double lag, double deadTime, double dt, double u0, double y0)
      : gain_(gain), a_(std::exp(-dt / lag)), u0_(u0), y_(y0), y0_(y0),
        delay_(static_cast<std::size_t>(std::lround(deadTime / dt)) + 1, u0) {}
  // Takes this period's input and returns the output at the end of the period.
  double step(double u) {
    delay_[at_] = u;
    at_ = (at_ + 1) % delay_.size();
    const double applied = delay_[at_];
    y_ = a_ * y_ + (1.0 - a_) * (gain_ * (applied - u0_) + y0_);
    return y_;
  }
  double value() const { return y_; }

 private:
  double gain_, a_, u0_, y_, y0_;
  std::vector<double> delay_;
  std::size_t at_ = 0;
};
