/*
 * Routes state reports through one atomically swapped sender pointer, with the console as
 * fallback.
 */
#include "platform/appstate_link.h"

#include <atomic>

#include "image/board.h"

namespace {
std::atomic<AppStateSender> sender{nullptr};
}  // namespace

void SetAppStateSender(AppStateSender s) { sender.store(s); }

void ReportAppState(std::int32_t state, const char* text) {
  // Test and call use this one copy, even if the sender is swapped meanwhile.
  AppStateSender s = sender.load();
  if (s != nullptr) {
    s(state, text ? text : "");
    return;
  }
  vx::printf("state %d: %s\n", static_cast<int>(state), text ? text : "");
}
