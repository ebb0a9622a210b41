// Application events raised by this layer. The event ring and its SendAppEvent belong to the
// executive, which is built on top of this layer; it connects its sender here when it starts.
// Until then events are dropped; console lines that go with them still appear.
#pragma once
#include <cstdint>

using AppEventSender = int (*)(std::uint32_t code, const char* text);

void SetAppEventSender(AppEventSender sender);  // null disconnects

// Hands the event to the connected sender; its result, or 0 when none is connected.
int RaiseAppEvent(std::uint32_t code, const char* text);
