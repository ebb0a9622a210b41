/*
 * Forwards events through one atomically swapped sender pointer.
 */
#include "platform/appevent_link.h"

#include <atomic>

namespace {
std::atomic<AppEventSender> sender{nullptr};
}  // namespace

void SetAppEventSender(AppEventSender s) { sender.store(s); }

int RaiseAppEvent(std::uint32_t code, const char* text) {
  // Loaded once, so a concurrent disconnect cannot null it before the call.
  AppEventSender s = sender.load();
  return s ? s(code, text ? text : "") : 0;
}
