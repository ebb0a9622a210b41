// A steam-turbine plant for demonstration and tests: a rotor whose speed follows the balance of
// steam power and load, steam admitted through the HP (and LP) valve whose positions follow the
// controller's actuator currents, a load that the generator breaker connects, and the rotor's
// speed written to the board's speed-probe model. Optionally a trip-and-throttle valve in series
// ahead of the HP valve.
//
// The turbine's own I/O on the board:
//   actuator output 1 (and 2)  HP (and LP) valve demand, minMa .. maxMa = closed .. open
//   speed inputs 1 and 2       the probe wheels
//   analog output 1            trip-and-throttle valve demand, 4 .. 20 mA = 0 .. 100 % (with `ttv`)
//   analog input 2             trip-and-throttle valve position, 4 .. 20 mA = 0 .. 100 % (with `ttv`)
//
// The installation that vornbox --sim-turbine wires around it (sim/plant) adds:
//   contact input 1            emergency-stop loop, closed
//   contact input 2            generator breaker auxiliary contact, closed while the breaker is
//   contact input 3            utility tie breaker, closed
//   contacts 4 .. 20           open
//   analog input 1             generator power, 4 mA = 0 kW .. 20 mA = ratedKw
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
  // Losses at rated speed, share of rated power (cube law): enough that holding minimum governor
  // asks for a valve opening the controller can resolve.
  double windageAtRated = 0.2;
  double ratedKw = 5000.0;        // the generator's rated power
  bool ttv = false;               // a trip-and-throttle valve ahead of the HP valve
  double ttvTauSeconds = 1.0;     // its lag
};

class Turbine {
 public:
  // Where the trip-and-throttle valve is wired: its demand current on analog output 1 (board
  // channel 0), its position current on analog input 2 (board channel 1).
  static constexpr int kTtvDemandChannel = 0;
  static constexpr int kTtvPositionChannel = 1;

  explicit Turbine(TurbineConfig config = {});

  // Advances the plant by `seconds`: reads the actuator currents the board drives (actuator
  // outputs 1 = HP, 2 = LP) and the trip-and-throttle valve's, moves the valves, the rotor and the
  // probe wheels, and reports the trip-and-throttle valve's position.
  void step(double seconds);

  // The generator breaker and the electrical load it connects (share of rated power).
  void setBreaker(bool closed) { breakerClosed_ = closed; }
  void setLoad(double shareOfRated) { load_ = shareOfRated; }
  void setSpeedRpm(double rpm);

  const TurbineConfig& config() const { return config_; }
  double speedRpm() const { return speed_ * config_.ratedRpm; }
  double hpValve() const { return hp_; }  // 0 .. 1
  double lpValve() const { return lp_; }
  double ttvValve() const { return ttv_; }  // 1 without a trip-and-throttle valve
  bool breakerClosed() const { return breakerClosed_; }
  // The electrical load the generator serves: the load while the breaker is closed.
  double powerKw() const { return breakerClosed_ ? load_ * config_.ratedKw : 0.0; }

 private:
  double valveDemand(int actuator) const;
  void showTtvPosition() const;
  TurbineConfig config_;
  double speed_ = 0.0;  // per unit of rated
  double hp_ = 0.0, lp_ = 0.0;
  double ttv_ = 1.0;
  bool breakerClosed_ = false;
  double load_ = 0.0;
};

}  // namespace sim
