// The whole controller with the application of app/ on the emulated board, for the benchmarks that
// start it with tRGStart: the platform's dual-redundancy query answered and its service block
// emptied as the application fills it.
#pragma once
#include <cstdint>

#include "executive/taskstats.h"
#include "image/emulator.h"
#include "image/serviceblock.h"

namespace bench {

inline int QMGetVornDR() { return 1; }

struct WholeController {
  vx::Emulator emu;
  vx::ServiceBlockHost platform;
  explicit WholeController(const vx::EmulatorConfig& cfg) : emu(cfg) {
    emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
    platform.install(emu);
    emu.spawn("tPlatformService", 30, [this] {
      vx::ServiceRecord r;
      while (platform.waitChange(vx::WAIT_FOREVER))
        while (platform.take(&r)) {
        }
    });
  }
  // Its servers on ports of the host's choosing (on the loopback), so that a controller running
  // beside it cannot take them; its peer units are silent addresses of its plant network.
  explicit WholeController(vx::TimeMode mode)
      : WholeController(vx::EmulatorConfig{.mode = mode,
                                           .abortOnDeadlock = false,
                                           .portMap = {{502, 0}, {666, 0}, {5001, 0}, {5002, 0}, {5005, 0}}}) {}
};

// The processor load the controller's statistics publish (the 10 .. 160 ms groups summed), as
// vornbox shows it in its status line.
inline std::int32_t processorLoadPercent() {
  std::int32_t load = 0;
  for (int slot = 2; slot <= 6; ++slot) load += GetLoadPercentageForRG(slot);
  return load;
}

}  // namespace bench
