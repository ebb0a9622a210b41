#include "sim/turbine/turbine.h"

#include <algorithm>
#include <cstdint>

#include "image/boardsim.h"

namespace sim {

Turbine::Turbine(TurbineConfig config) : config_(config) {}

void Turbine::setSpeedRpm(double rpm) { speed_ = std::max(0.0, rpm / config_.ratedRpm); }

double Turbine::valveDemand(int actuator) const {
  const double ma = vx::board::drivenMa(actuator);
  return std::clamp((ma - config_.minMa) / (config_.maxMa - config_.minMa), 0.0, 1.0);
}

void Turbine::step(double seconds) {
  if (seconds <= 0.0) return;
  // The valves follow their actuator currents with the actuators' lag.
  const double follow = std::min(1.0, seconds / config_.valveTauSeconds);
  hp_ += (valveDemand(6) - hp_) * follow;
  lp_ += (valveDemand(7) - lp_) * follow;

  // Per-unit power balance on the rotor: 2 H w dw/dt = steam - windage - load.
  const double steam = config_.lpValve ? hp_ * (config_.hpShare + (1.0 - config_.hpShare) * lp_) : hp_;
  const double windage = config_.windageAtRated * speed_ * speed_ * speed_;
  const double load = breakerClosed_ ? load_ : 0.0;
  const double w = std::max(speed_, 0.05);  // the torque of a standing rotor stays finite
  speed_ = std::max(0.0, speed_ + (steam - windage - load) / (2.0 * config_.inertiaSeconds * w) * seconds);

  const double toothHz = speed_ * config_.ratedRpm / 60.0 * config_.teethPerRev;
  for (int ch = 0; ch < config_.probeChannels; ++ch) vx::board::setToothFrequency(ch, toothHz);
  vx::board::advanceProbes(static_cast<std::int64_t>(seconds * 1e9));
}

}  // namespace sim
