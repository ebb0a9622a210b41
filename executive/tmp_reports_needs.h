// Words and calls the housekeeping task uses from the service protocol and the redundancy
// partner's message receiver, which are not built yet. Each declaration goes when its owner's
// header provides it.
#pragma once
#include <cstdint>

// Save request of the service protocol or the partner.
extern std::uint32_t _ZQCommandUpdateEE;
// I/O-lock request and its end, from the service protocol and the partner.
extern std::uint32_t IoLockRequested;
extern std::uint32_t IoLockRequestedReset;
// Asks for a restart of the control once an I/O lock ends.
void RestartControl();
