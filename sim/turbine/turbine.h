// A steam-turbine plant for demonstration and tests: a rotor whose speed follows the balance of
// steam power and load, steam admitted through the HP (and LP) valve whose positions follow the
// controller's actuator currents, a load that the generator breaker connects, and the rotor's
// speed written to the board's speed-probe model.
#pragma once
#include <cstdint>

namespace sim {

struct TurbineConfig {
  double ratedRpm = 3600.0;
  double inertiaSeconds = 5.0;    // stored energy at rated speed over rated power
  double teethPerRev = 60.0;      // of the speed-probe wheels
  int probeChannels = 2;          // speed inputs 0 .. probeChannels - 1 see the wheel
  double valveTauSeconds = 0.2;   // actuator lag
  double minMa = 4.0;             // actuator current of a closed valve
  double maxMa = 20.0;            // and of a fully open one
  bool lpValve = false;           // an extraction turbine: part of the power passes the LP valve
  double hpShare = 0.6;           // share of the power from the HP section when the LP valve is used
  double windageAtRated = 0.03;   // losses at rated speed, share of rated power (cube law)
};

class Turbine {
 public:
  explicit Turbine(TurbineConfig config = {});

  // Advances the plant by `seconds`: reads the actuator currents the board drives (actuator
  // outputs 1 = HP, 2 = LP), moves the valves, the rotor and the probe wheels.
  void step(double seconds);

  // The generator breaker and the electrical load it connects (share of rated power).
  void setBreaker(bool closed) { breakerClosed_ = closed; }
  void setLoad(double shareOfRated) { load_ = shareOfRated; }
  void setSpeedRpm(double rpm);

  double speedRpm() const { return speed_ * config_.ratedRpm; }
  double hpValve() const { return hp_; }  // 0 .. 1
  double lpValve() const { return lp_; }
  bool breakerClosed() const { return breakerClosed_; }

 private:
  double valveDemand(int actuator) const;
  TurbineConfig config_;
  double speed_ = 0.0;  // per unit of rated
  double hp_ = 0.0, lp_ = 0.0;
  bool breakerClosed_ = false;
  double load_ = 0.0;
};

}  // namespace sim
