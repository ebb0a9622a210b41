// What the platform image does around the module: collects the application's state and event
// reports from its service block and shows them on the console, and notes the application's
// request to be restarted ("Resetting Control", at the end of an I/O lock), which the platform
// answers by restarting it.
#pragma once
#include <atomic>
#include <string>

#include "image/emulator.h"
#include "image/serviceblock.h"

class PlatformHost {
 public:
  // Installs the service block and starts the task that empties it; false when it cannot. A
  // restart request gives `wake`.
  bool start(vx::Emulator& emu, vx::SEM_ID wake);
  // Shows what is still waiting in the block.
  void drain();
  // True when the application asked for a restart since the last call.
  bool takeRestartRequest();

 private:
  static void serviceTask(std::intptr_t self);
  vx::ServiceBlockHost block_;
  vx::SEM_ID wake_ = 0;
  std::atomic<int> restarts_{0};
};

// The console line of one report, with its newline. A report without text says so, and event 12,
// which the application sends without text at the end of its initialisation, says what it marks.
std::string reportLine(const vx::ServiceRecord& r);
