// Current outputs: readback conversion and median, readback supervision, and the actuator
// outputs' range, enable, dither and counts. Channel n: 0..5 analog outputs 1..6, 6 and 7
// actuator outputs 1 and 2; a channel outside 0..7 is refused by every operation.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

void CalcVornSrcRetReadback(std::uint32_t n);
void CalcVornSrcReadback(std::uint32_t n);
void CalcVornRetReadback(std::uint32_t n);
void CheckVornSrcRetReadbackFaults(std::uint32_t n);
// Single-side readback checks, each with its own counters: source, return, and the backup checks
// of the source and the return with a fixed 2 % band.
void CheckVornSrcReadbackFaults(std::uint32_t n);
void CheckVornRetReadbackFaults(std::uint32_t n);
void CheckVornSrcBkupRBFaults(std::uint32_t n);
void CheckVornRetBkupRBFaults(std::uint32_t n);
void CheckVornOpenWire(std::uint32_t n);
// Actuators only: n 6 or 7.
void CalcVornActOutput(std::uint32_t n);
[[nodiscard]] std::int32_t printVornActData(std::uint32_t n);
// Every driver state of the current outputs back to its load value (a new run of the board).
void ResetVornActState();
