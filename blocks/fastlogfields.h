// DLOG: the fast data log's block. Its code (the ring fill, and the print task that serves the
// block) is logs/' (logs/fastlog.h); the catalogue only lays its fields out, by these positions.
// A line of the ring holds the 80 real channels A_IN_1 .. A_IN_80 and then the 48 boolean channels
// B_IN_1 .. B_IN_48, each a 32-bit word.
#pragma once

namespace fastlog {

inline constexpr int kRealChannels = 80;
inline constexpr int kBoolChannels = 48;
inline constexpr int kChannels = kRealChannels + kBoolChannels;

enum : int {
  kCollecting,  // COLLECTING: the capture runs
  kBufFull,     // BUF_FULL: the ring wrapped in this capture
  kMaxSec,      // MAX_SEC: seconds the ring holds, from the first capture on
  kPrinting,    // PRINTING: the task is writing a file
  kPError,      // P_ERROR: the last print failed
  kEmailSts,    // EMAIL_STS: a text nothing writes
  kEnable,      // B_ENABLE: the fill works only while it is 1
  kPDelay,      // P_DELAY: a setting the fast log does not use
  kStart,       // EVENT_STRT: start trigger
  kStop,        // EVENT_STP: stop trigger
  kPrint,       // PRINT: print request
  kAbort,       // STOP_PRT: abort a print in progress
  kFileNo,      // FILE_NO: the file number of the next print
  kTimeOfDay,   // TOD: the controller clock, stamped on the capture at its stop
  kFirstChannel,
  kRunning = kFirstChannel + kChannels,  // running: the fill's own capture flag
  kSampleCount,     // sample_count: passes since the last stored line
  kSampleInterval,  // sample_interval: passes per stored line
  kStopTime,        // stop_time: TOD at the stop
  kPrintLatch,      // print_latch: one print per request
  kFieldCount,
};

}  // namespace fastlog
