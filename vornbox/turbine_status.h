// The status line of the simulated turbine: the plant as it stands and the controller's view of
// it, read by full name from the application's variable store.
#pragma once
#include <string>
#include <vector>

#include "data/vartables.h"

// The controller's speed, speed reference, active step of the speed chart and trip, as the
// variables of the linked application hold them. Bound once; a name the application lacks shows
// as "?".
class ControllerView {
 public:
  ControllerView();

  const float* speed() const { return speed_; }
  const float* reference() const { return reference_; }
  const BoolWord* tripped() const { return tripped_; }
  // The name of the speed chart's active step ("A08_STEP"), or "none".
  std::string activeStep() const;

 private:
  struct Step {
    std::string name;
    const BoolWord* active;
  };
  const float* speed_;
  const float* reference_;
  const BoolWord* tripped_;
  std::vector<Step> steps_;
};

struct PlantReadings {
  double rpm;
  double hpValvePercent;
  bool breakerClosed;
};

// "vornbox: turbine ..." with its newline: the plant's fields, then the controller's.
std::string turbineStatusLine(const PlantReadings& plant, const ControllerView& controller);
