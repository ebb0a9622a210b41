// The I/O-lock state word. The drivers write it when they lock and release the outputs; it is
// kept here, below them, because the curve editors of this folder and the service protocol read
// it too.
#pragma once
#include <cstdint>

// 1 while the outputs are locked by command, 0 while released.
extern std::int32_t _SYS_INFO_C_PWD;

// The I/O-lock state word, read without any other effect.
[[nodiscard]] std::int32_t Query_IOLOCK();
