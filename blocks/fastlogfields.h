// DLOG: the fast data log's block. Its code (the ring fill, and the print task that serves the
// block) is logs/' (logs/fastlog.h); the catalogue lays its fields out from this list.
// A line of the ring holds the 80 real channels A_IN_1 .. A_IN_80 and then the 48 boolean channels
// B_IN_1 .. B_IN_48, each a 32-bit word.
#pragma once
#include <array>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace fastlog {
using namespace fields;

inline constexpr int kRealChannels = 80;
inline constexpr int kBoolChannels = 48;
inline constexpr int kChannels = kRealChannels + kBoolChannels;

inline constexpr NumberedNames<kRealChannels> kRealChannelNames("A_IN_", "");
inline constexpr NumberedNames<kBoolChannels> kBoolChannelNames("B_IN_", "");

inline constexpr auto kFields = [] {
  std::array<FieldDef, 14 + kChannels + 5> f{
      out("COLLECTING", Bool), out("BUF_FULL", Bool), out("MAX_SEC", Int),  out("PRINTING", Bool),
      out("P_ERROR", Bool),    out("EMAIL_STS", String), in("B_ENABLE", Bool), in("P_DELAY", Int),
      in("EVENT_STRT", Bool),  in("EVENT_STP", Bool), in("PRINT", Bool),    in("STOP_PRT", Bool),
      in("FILE_NO", Int),      in("TOD", Time)};
  int at = 14;
  for (int k = 0; k < kRealChannels; ++k) f[at++] = in(kRealChannelNames.text[k], Real);
  for (int k = 0; k < kBoolChannels; ++k) f[at++] = in(kBoolChannelNames.text[k], Bool);
  f[at++] = hidden("running", Bool);
  f[at++] = hidden("sample_count", Int);
  f[at++] = hidden("sample_interval", Int);
  f[at++] = hidden("stop_time", Time);
  f[at++] = hidden("print_latch", Bool);
  return f;
}();

inline constexpr Field<Bool> kCollecting = fieldOf(kFields, "COLLECTING");  // the capture runs
inline constexpr Field<Bool> kBufFull = fieldOf(kFields, "BUF_FULL");       // the ring wrapped in this capture
inline constexpr Field<Int> kMaxSec = fieldOf(kFields, "MAX_SEC");  // seconds the ring holds, from the first capture
inline constexpr Field<Bool> kPrinting = fieldOf(kFields, "PRINTING");      // the task is writing a file
inline constexpr Field<Bool> kPError = fieldOf(kFields, "P_ERROR");         // the last print failed
inline constexpr Field<Bool> kEnable = fieldOf(kFields, "B_ENABLE");        // the fill works only while it is 1
inline constexpr Field<Bool> kStart = fieldOf(kFields, "EVENT_STRT");       // start trigger
inline constexpr Field<Bool> kStop = fieldOf(kFields, "EVENT_STP");         // stop trigger
inline constexpr Field<Bool> kPrint = fieldOf(kFields, "PRINT");            // print request
inline constexpr Field<Bool> kAbort = fieldOf(kFields, "STOP_PRT");         // abort a print in progress
inline constexpr Field<Int> kFileNo = fieldOf(kFields, "FILE_NO");          // the file number of the next print
inline constexpr Field<Time> kTimeOfDay = fieldOf(kFields, "TOD");  // the controller clock, stamped at the stop
inline constexpr auto kRealChannel = fieldRun<Field<Real>>(kFields, kRealChannelNames);
inline constexpr auto kBoolChannel = fieldRun<Field<Bool>>(kFields, kBoolChannelNames);
inline constexpr Field<Bool> kRunning = fieldOf(kFields, "running");        // the fill's own capture flag
inline constexpr Field<Int> kSampleCount = fieldOf(kFields, "sample_count");  // passes since the last stored line
inline constexpr Field<Int> kSampleInterval = fieldOf(kFields, "sample_interval");  // passes per stored line
inline constexpr Field<Time> kStopTime = fieldOf(kFields, "stop_time");     // TOD at the stop
inline constexpr Field<Bool> kPrintLatch = fieldOf(kFields, "print_latch");  // one print per request

}  // namespace fastlog
