// The svc command-line tool as a user runs it against the controller of the test.
#pragma once
#include <string>

#include "image/emulator.h"
#include "tests/support/command.h"

// Runs the tool off the CPU, so that the controller's tasks go on while the test task waits.
inline support::CommandRun svcTool(const std::string& args, const std::string& environment = "") {
  support::CommandRun r;
  vx::runOffCpu([&] { r = support::runCommand(environment + " '" SVC_TOOL "' " + args + " 2>&1 </dev/null"); });
  return r;
}
