/*
 * Defines the step permissive, starting at 0: no waiver.
 */
#include "service/tmp_service_needs.h"


std::int32_t _SYS_INFO_A_STEP_PER = 0;
