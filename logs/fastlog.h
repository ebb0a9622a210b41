// The fast data log: 128 chosen signals at every 10 ms pass in the ring (logs/fastlogring.h), for
// the last 163 s before a stop. The DLOG block's step is the fill; the task DATALOG_FAST_DLOG_4560
// prints a stopped capture, oldest line first, into "DATALOG_FAST_DLOG<n>.log" (logs/dlogfile.h).
//
// Fill and task share the ring and the block's words without a lock: the fill writes the ring
// only while COLLECTING is 1 and starts no capture while PRINTING is 1; the task raises PRINTING
// only while COLLECTING is 0, tested and set with the interrupts locked so that no 10 ms pass can
// start a capture in between, and reads the ring only until it drops PRINTING.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

inline constexpr int kFastLogChannelCount = 128;
inline constexpr std::int32_t kFastLogSeconds = 163;  // MAX_SEC: 16300 lines of 10 ms

struct FastLogChannel {
  const char* displayName;
  const char* tag;    // sheet and block, as the file names it
  const char* field;  // the sampled variable is tag.field
  std::int32_t step;  // the print writes every step-th line
};
extern const FastLogChannel kFastLogChannels[kFastLogChannelCount];

extern std::int32_t DATALOG_FAST_DLOG_4560_Line;  // the next line the fill writes

// The progress words of a print (DLogLocationVal1).
inline constexpr std::int32_t kFastLogBegun = 0x11111111;
inline constexpr std::int32_t kFastLogCreated = 0x22220000;
inline constexpr std::int32_t kFastLogNoSpace = 0x12341111;
inline constexpr std::int32_t kFastLogHeadFailed = 0x12342222;
inline constexpr std::int32_t kFastLogAnalogFailed = 0x12343333;
inline constexpr std::int32_t kFastLogBooleanFailed = 0x12344444;
inline constexpr std::int32_t kFastLogFinished = 0x66660000;

// Registers the DLOG block's code (the fill, and the start that hands its block to the task);
// false when the catalogue has no such type.
[[nodiscard]] bool RegisterFastLogBlock();

// The samples a channel of step s gives from L lines, and the bytes a print of L lines needs.
[[nodiscard]] std::int32_t FastLogSampleCount(std::int32_t lines, std::int32_t step);
[[nodiscard]] std::uint32_t FastLogRequiredBytes(std::int32_t lines, std::int32_t sampleInterval);

// One poll of the print task: begins and writes a print when one is asked for. The task runs
// it every 100 ms.
void FastLogPrintPoll();
void DATALOG_FAST_DLOG_4560(std::intptr_t);
// For the stop, once it has deleted the task: the .tmp of a print the deletion cut short is closed,
// giving the write cache back, and deleted; the previous file of that number stays.
void ReleaseFastLogPrintFile();

// The DLOG block the start handed over (its fields in catalogue order), or null.
void* const* FastLogBlockFields();
