// Application state reports (SendAppState) raised by this layer. The state word and its sender
// belong to the executive, which is built on top of this layer; it connects its sender here when
// it starts. Until then the reports go to the console.
#pragma once
#include <cstdint>

using AppStateSender = void (*)(std::int32_t state, const char* text);

void SetAppStateSender(AppStateSender sender);  // null disconnects
void ReportAppState(std::int32_t state, const char* text);
