// The fast data log's ring: taken while block start-up wires the runtime records (before any block
// task exists), emptied, and given back once the application's tasks are stopped.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kFastLogRingBytes = 8u * 1024u * 1024u;
inline constexpr std::uint32_t kFastLogLines = 16300;
inline constexpr std::uint32_t kFastLogLineWords = 128;
extern std::uint32_t* DATALOG_FAST_DLOG_4560_SAptr;  // the ring (null: not taken)
extern std::uint32_t* DATALOG_FAST_DLOG_4560_Aptr;   // the next word to write
extern std::int32_t* DATALOG_FAST_DLOG_4560_LineOn;
extern std::int32_t DATALOG_FAST_DLOG_4560_TLineOn;
extern std::uint32_t DATALOG_FAST_DLOG_4560_NumLines;
extern std::uint32_t DATALOG_FAST_DLOG_4560_LineLength;

// 0, or -1 with the fatal event when the memory is short (the start then fails).
[[nodiscard]] std::int32_t TakeFastLogRing();
// Always 0; nothing to do when the ring was not taken.
std::int32_t ReleaseFastLogRing();
