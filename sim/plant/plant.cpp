/*
 * Steps the simulated turbine, then writes its breaker contact and power current to the board, so
 * that the inputs show the step just made.
 */
#include "sim/plant/plant.h"

#include "image/boardsim.h"

namespace sim {
namespace {

constexpr std::uint32_t contact(int input) { return 1u << (input - 1); }

}  // namespace

GeneratorPlant::GeneratorPlant(TurbineConfig config) : turbine_(config) { wire(); }

void GeneratorPlant::step(double seconds) {
  turbine_.step(seconds);
  wire();
}

std::uint32_t GeneratorPlant::closedContacts() const {
  std::uint32_t closed = contact(kEstopInput) | contact(kTieInput);
  if (turbine_.breakerClosed()) closed |= contact(kBreakerInput);
  return closed;
}

// Half the rated power gives 4 + 16 * 0.5 = 12 mA; nothing clamps the result.
double GeneratorPlant::powerMa() const { return 4.0 + 16.0 * turbine_.powerKw() / turbine_.config().ratedKw; }

void GeneratorPlant::wire() const {
  vx::board::setInputs(closedContacts());
  vx::board::setAnalogInMa(kPowerInput - 1, powerMa());
}

}  // namespace sim
