#include "vornbox/platform_host.h"

#include <cstdio>
#include <cstring>

#include "image/console.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

namespace {

constexpr std::uint32_t kStateRecord = 2;
constexpr std::uint32_t kEndOfInitialisation = 12;
constexpr std::uint32_t kResettingControl = 4;  // the application asks the platform to restart it

}  // namespace

bool PlatformHost::start(vx::Emulator& emu, vx::SEM_ID wake) {
  wake_ = wake;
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
  while (block_.take(&r)) {
    vx::consoleWrite(reportLine(r));
    if (r.level == kResettingControl) {
      ++restarts_;
      if (wake_ != 0) vx::semGive(wake_);
    }
  }
}

bool PlatformHost::takeRestartRequest() { return restarts_.exchange(0) > 0; }

std::string reportLine(const vx::ServiceRecord& r) {
  const bool state = r.level == kStateRecord;
  // The record's text need not end inside its field.
  std::string text(r.text, strnlen(r.text, sizeof r.text));
  if (text.empty()) text = !state && r.level == kEndOfInitialisation ? "(end of initialisation)" : "(no text)";
  char line[160];
  std::snprintf(line, sizeof line, "vornbox: application %s %u %s\n", state ? "state" : "event", state ? r.state : r.level,
                text.c_str());
  return line;
}
