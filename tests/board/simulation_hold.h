// The speed simulator's enable as a board test gives it: written after the 80 ms piece that
// computes it, every pass, so the sheets that read it see the simulation on or off whatever the
// enable's own conditions say (the stop loop's contact ends a real simulation at once).
#pragma once
#include "tests/support/board_rig.h"

namespace board {

inline AppHarness* simulationHeldOn = nullptr;
inline bool simulationHeld = false;

inline void holdSimulationAfterItsPiece(int group, int piece) {
  if (simulationHeldOn == nullptr || group != kR80 || piece != 1) return;
  simulationHeldOn->setBool("SPEED_SIM.ENA_SIM.B_ACTION", simulationHeld);
  simulationHeldOn->setBool("SPEED_SIM.ENA__SIM.B_NAME", simulationHeld);
}

inline void holdSimulation(BoardRig& rig, bool on) {
  simulationHeldOn = &rig.app();
  simulationHeld = on;
  rig.app().setPieceHook(holdSimulationAfterItsPiece);
}

}  // namespace board
