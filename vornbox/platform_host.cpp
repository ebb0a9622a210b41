#include "vornbox/platform_host.h"

#include <cstdio>

#include "image/kernel.h"
#include "platform/qmosproc.h"

bool PlatformHost::start(vx::Emulator& emu) {
  if (!block_.install(emu)) return false;
  return QMOS_CreateProcess(serviceTask, 8192, 30, "tPlatformService", reinterpret_cast<std::intptr_t>(this)) != 0;
}

void PlatformHost::serviceTask(std::intptr_t self) {
  auto* host = reinterpret_cast<PlatformHost*>(self);
  // Until the change event is gone (the platform tears the block down).
  while (host->block_.waitChange(vx::WAIT_FOREVER)) host->drain();
}

void PlatformHost::drain() {
  vx::ServiceRecord r;
  while (block_.take(&r)) show(r);
}

void PlatformHost::show(const vx::ServiceRecord& r) {
  char text[81];
  std::snprintf(text, sizeof text, "%.80s", r.text);
  if (r.level == 2)
    std::printf("vornbox: application state %u %s\n", r.state, text);
  else
    std::printf("vornbox: application event %u %s\n", r.level, text);
  std::fflush(stdout);
}
