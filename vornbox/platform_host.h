// What the platform image does around the module: collects the application's state and event
// reports from its service block and shows them on the console.
#pragma once
#include <string>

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
  vx::ServiceBlockHost block_;
};

// The console line of one report, with its newline. A report without text says so, and event 12,
// which the application sends without text at the end of its initialisation, says what it marks.
std::string reportLine(const vx::ServiceRecord& r);
