/*
 * Holds the memory that the fill writes and the print reads: one zeroed block, whose null start
 * pointer tells both that there is no ring.
 */
#include "logs/fastlogring.h"

#include "executive/appreports.h"
#include "image/board.h"
#include "platform/qmosproc.h"

std::uint32_t* DATALOG_FAST_DLOG_4560_SAptr = nullptr;
std::uint32_t* DATALOG_FAST_DLOG_4560_Aptr = nullptr;
std::int32_t* DATALOG_FAST_DLOG_4560_LineOn = nullptr;
std::int32_t DATALOG_FAST_DLOG_4560_TLineOn = 0;
// Stays 0 until the log layer starts its tasks; at 0 the fill would wrap after every line.
std::uint32_t DATALOG_FAST_DLOG_4560_NumLines = 0;
std::uint32_t DATALOG_FAST_DLOG_4560_LineLength = 0;

std::int32_t TakeFastLogRing() {
  void* ring = QMOS_GetMem(kFastLogRingBytes);
  if (ring == nullptr) {
    vx::printf("ERROR:  Not enough RAM for DataLog.\n");
    SendAppEvent(6, "FATAL ERROR: Not Enough RAM available for DataLog DATALOG_FAST_DLOG_4560");
    return -1;
  }
  DATALOG_FAST_DLOG_4560_SAptr = static_cast<std::uint32_t*>(ring);
  DATALOG_FAST_DLOG_4560_LineOn = &DATALOG_FAST_DLOG_4560_TLineOn;
  DATALOG_FAST_DLOG_4560_Aptr = DATALOG_FAST_DLOG_4560_SAptr;
  // Clears 16300 * 128 = 2,086,400 words, 8,345,600 of the block's 8,388,608 bytes; the walk moves
  // the write pointer itself, hence the reset after it.
  for (std::uint32_t i = 0; i < kFastLogLines * kFastLogLineWords; ++i) *DATALOG_FAST_DLOG_4560_Aptr++ = 0;
  DATALOG_FAST_DLOG_4560_Aptr = DATALOG_FAST_DLOG_4560_SAptr;
  return 0;
}

std::int32_t ReleaseFastLogRing() {
  if (DATALOG_FAST_DLOG_4560_SAptr != nullptr) QMOS_FreeMem(DATALOG_FAST_DLOG_4560_SAptr, kFastLogRingBytes);
  // A null start makes a second release free nothing and the fill return early.
  DATALOG_FAST_DLOG_4560_SAptr = nullptr;
  DATALOG_FAST_DLOG_4560_Aptr = nullptr;
  return 0;
}
