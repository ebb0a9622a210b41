// The installation vornbox runs around the simulated turbine: a healthy generator drive, its
// contacts and its power transducer wired to the board as a commissioned unit's settings expect.
//   contact input 1   emergency-stop loop, closed
//   contact input 2   generator breaker auxiliary contact, closed while the turbine's breaker is
//   contact input 3   utility tie breaker, closed (the unit's bus is tied to the grid)
//   contacts 4 .. 20  open
//   analog input 1    generator power transducer, 4 mA = 0 kW .. 20 mA = the turbine's rated power
// The turbine itself keeps its own wiring (actuator outputs, speed inputs, trip-and-throttle
// valve; sim/turbine/turbine.h).
#pragma once
#include <cstdint>

#include "sim/turbine/turbine.h"

namespace sim {

class GeneratorPlant {
 public:
  // Contact inputs and analog input of the wiring, numbered as on the terminals (from 1).
  static constexpr int kEstopInput = 1, kBreakerInput = 2, kTieInput = 3;
  static constexpr int kPowerInput = 1;

  // The wiring is on the board from the start, before the controller first reads it.
  explicit GeneratorPlant(TurbineConfig config = {});

  // The turbine steps, then the contacts and the transducer show where it stands.
  void step(double seconds);

  Turbine& turbine() { return turbine_; }
  const Turbine& turbine() const { return turbine_; }
  // What the wiring puts on the board now: the closed contacts (bit n-1 = input n) and the
  // power transducer's current.
  std::uint32_t closedContacts() const;
  double powerMa() const;

 private:
  void wire() const;
  Turbine turbine_;
};

}  // namespace sim
