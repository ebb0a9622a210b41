// Discrete inputs: present levels, and latched edges time-stamped to the millisecond from the
// FPGA's 1 ms snapshots.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

inline constexpr int kVornDiscreteInputs = 20;
struct DinTimeStamp {
  std::uint32_t sec;
  std::uint32_t usec;
};
extern DinTimeStamp DinTimeStampLo[kVornDiscreteInputs];  // time of the latched falling edge
extern DinTimeStamp DinTimeStampHi[kVornDiscreteInputs];  // time of the latched rising edge

void InitDiscreteIns();
// Forgets the inputs seen and the last capture time (a new run of the board).
void ResetVornDITimeStamp();
