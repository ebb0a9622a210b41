#include "sim/turbine/turbine.h"

#include <algorithm>
#include <cstdint>

#include "image/boardsim.h"

namespace sim {
namespace {

constexpr double kLoopMinMa = 4.0, kLoopSpanMa = 16.0;  // a 4 .. 20 mA signal

double shareOf(double ma, double minMa, double maxMa) { return std::clamp((ma - minMa) / (maxMa - minMa), 0.0, 1.0); }

}  // namespace

Turbine::Turbine(TurbineConfig config) : config_(config) {
  if (config_.ttv) {
    ttv_ = 0.0;  // a standing turbine's trip-and-throttle valve is shut
    showTtvPosition();
  }
}

void Turbine::setSpeedRpm(double rpm) { speed_ = std::max(0.0, rpm / config_.ratedRpm); }

double Turbine::valveDemand(int actuator) const {
  return shareOf(vx::board::drivenMa(actuator), config_.minMa, config_.maxMa);
}

void Turbine::showTtvPosition() const {
  vx::board::setAnalogInMa(kTtvPositionChannel, kLoopMinMa + kLoopSpanMa * ttv_);
}

void Turbine::step(double seconds) {
  if (seconds <= 0.0) return;
  // The valves follow their actuator currents with the actuators' lag.
  const double follow = std::min(1.0, seconds / config_.valveTauSeconds);
  hp_ += (valveDemand(6) - hp_) * follow;
  lp_ += (valveDemand(7) - lp_) * follow;
  if (config_.ttv) {
    const double demand = shareOf(vx::board::drivenMa(kTtvDemandChannel), kLoopMinMa, kLoopMinMa + kLoopSpanMa);
    ttv_ += (demand - ttv_) * std::min(1.0, seconds / config_.ttvTauSeconds);
    showTtvPosition();
  }

  // Per-unit power balance on the rotor: 2 H w dw/dt = steam - windage - load. All the steam
  // passes the trip-and-throttle valve first.
  const double throughHp = config_.lpValve ? hp_ * (config_.hpShare + (1.0 - config_.hpShare) * lp_) : hp_;
  const double steam = ttv_ * throughHp;
  const double windage = config_.windageAtRated * speed_ * speed_ * speed_;
  const double load = breakerClosed_ ? load_ : 0.0;
  const double w = std::max(speed_, 0.05);  // the torque of a standing rotor stays finite
  speed_ = std::max(0.0, speed_ + (steam - windage - load) / (2.0 * config_.inertiaSeconds * w) * seconds);

  const double toothHz = speed_ * config_.ratedRpm / 60.0 * config_.teethPerRev;
  for (int ch = 0; ch < config_.probeChannels; ++ch) vx::board::setToothFrequency(ch, toothHz);
  vx::board::advanceProbes(static_cast<std::int64_t>(seconds * 1e9));
}

}  // namespace sim
