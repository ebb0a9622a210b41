// Temporary definitions of what tmp_reports_needs.h declares, until the service protocol and the
// redundancy code provide them.
#include "executive/tmp_reports_needs.h"

std::uint32_t _ZQCommandUpdateEE = 0;
std::uint32_t IoLockRequested = 0;
std::uint32_t IoLockRequestedReset = 0;
void RestartControl() {}
