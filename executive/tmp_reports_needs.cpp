// Temporary definitions of what tmp_reports_needs.h declares, until the redundancy code provides
// them (the I/O-lock request and the restart are the service protocol's).
#include "executive/tmp_reports_needs.h"

std::uint32_t _ZQCommandUpdateEE = 0;
std::uint32_t IoLockRequestedReset = 0;
