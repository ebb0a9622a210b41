// Stand-in for the one I/O-lock query the tuning helpers need from the controller's I/O drivers,
// which are not built yet. Remove this file and its .cpp when the drivers provide the real call.
#pragma once
#include <cstdint>

// The I/O-lock state word: 1 while the outputs are locked by command, 0 while released. The real
// word belongs to the drivers; here it starts released and tests may set it.
extern std::int32_t _SYS_INFO_C_PWD;

// The I/O-lock state word, read without any other effect.
std::int32_t Query_IOLOCK();
