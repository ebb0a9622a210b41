// What the platform image does around the module: collects the application's state and event
// reports from its service block and shows them on the console.
#pragma once
#include "image/emulator.h"
#include "image/serviceblock.h"

class PlatformHost {
 public:
  // Installs the service block and starts the task that empties it; false when it cannot.
  bool start(vx::Emulator& emu);
  // Shows what is still waiting in the block.
  void drain();

 private:
  static void serviceTask(std::intptr_t self);
  void show(const vx::ServiceRecord& r);
  vx::ServiceBlockHost block_;
};
