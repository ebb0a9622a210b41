// vornbox: stands for the platform that loads the controller module. It creates the emulated
// board and clock, answers the platform's optional services, and runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "image/emulator.h"
#include "image/serialport.h"
#include "vornbox/options.h"

namespace {

// The platform's dual-redundancy hardware query: this board can run without a partner.
int QMGetVornDR() { return 1; }

int waitForStop(sigset_t& stopSignals) {
  int sig = 0;
  vx::Emulator::HostCall blocked;
  sigwait(&stopSignals, &sig);
  return sig;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kVornboxUsage, stdout);
      return 0;
    }
  }
  std::string error;
  auto opts = parseOptions(args, error);
  if (!opts) {
    std::fprintf(stderr, "vornbox: %s\n%s", error.c_str(), kVornboxUsage);
    return 2;
  }

  // Every thread started from here on leaves the stop signals to sigwait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vx::EmulatorConfig cfg;
  cfg.mode = opts->virtualTime ? vx::TimeMode::Virtual : vx::TimeMode::Real;
  cfg.appDir = opts->appDir;
  cfg.portMap = opts->portMap;
  cfg.abortOnDeadlock = false;
  {
    vx::Emulator emu(cfg);
    emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
    std::printf("vornbox: simulated platform up (%s time), OS \"%s\", footprint %s, application folder %s\n",
                opts->virtualTime ? "virtual" : "real", cfg.osVersion.c_str(), cfg.footprintPartNumber.c_str(),
                cfg.appDir.c_str());
    std::printf("vornbox: serial port /tyCo/0 is %s\n", *vx::serialPortPath() ? vx::serialPortPath() : "not available");
    std::printf("vornbox: the controller module is not built yet; nothing to start\n");
    std::fflush(stdout);
    int sig = waitForStop(stopSignals);
    std::printf("vornbox: %s received, stopping\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  }
  return 0;
}
