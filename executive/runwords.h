// Words of the executive that generated blocks read.
#pragma once
#include <cstdint>

// 1 while this controller is in charge: lags and derivatives advance, CAN frames go out.
extern std::uint32_t VmeMasterController;
// 1 once every rate group has run at least twice since start (cleared after a slip): tunable
// limiters clamp and latch only then.
extern std::uint32_t AllRgExecutedwMMM;
