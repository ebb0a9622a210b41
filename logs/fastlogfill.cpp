// The fill: one step of the 10 ms group. Straight-line work: 128 word copies per stored line, no
// call, no allocation.
#include <cstring>

#include "blocks/deviceblocks.h"
#include "blocks/fastlogfields.h"
#include "data/vartables.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "platform/timevalue.h"

std::int32_t DATALOG_FAST_DLOG_4560_Line = 0;

namespace {

void* const* blockFields = nullptr;

void fill(const BlockFrame& f) {
  // Without the ring the start-up has failed with its event; nothing to fill.
  if (DATALOG_FAST_DLOG_4560_SAptr == nullptr || DATALOG_FAST_DLOG_4560_LineOn == nullptr) return;
  if (f[fastlog::kEnable] != 1) return;
  BoolWord& collecting = f[fastlog::kCollecting];
  BoolWord& running = f[fastlog::kRunning];
  if (f[fastlog::kStop] == 1) {
    if (running == 1) {
      *DATALOG_FAST_DLOG_4560_LineOn = DATALOG_FAST_DLOG_4560_Line;
      running = 0;
      collecting = 0;
      f[fastlog::kStopTime] = f[fastlog::kTimeOfDay];
    }
    return;
  }
  if (collecting != 1 && !(f[fastlog::kStart] == 1 && f[fastlog::kPrinting] == 0)) return;
  std::int32_t& count = f[fastlog::kSampleCount];
  std::int32_t& interval = f[fastlog::kSampleInterval];
  if (running == 0) {
    DATALOG_FAST_DLOG_4560_Line = 0;
    DATALOG_FAST_DLOG_4560_Aptr = DATALOG_FAST_DLOG_4560_SAptr;
    f[fastlog::kBufFull] = 0;
    running = 1;
    collecting = 1;
    interval = 1;
    count = 0;
    f[fastlog::kMaxSec] = kFastLogSeconds;
  }
  if (++count < interval) return;
  count = 0;
  std::uint32_t* line = DATALOG_FAST_DLOG_4560_Aptr;
  for (int k = 0; k < fastlog::kRealChannels; ++k) std::memcpy(&line[k], f.slot(fastlog::kRealChannel[k]), 4);
  for (int k = 0; k < fastlog::kBoolChannels; ++k)
    std::memcpy(&line[fastlog::kRealChannels + k], f.slot(fastlog::kBoolChannel[k]), 4);
  DATALOG_FAST_DLOG_4560_Aptr = line + kFastLogLineWords;
  if (static_cast<std::uint32_t>(++DATALOG_FAST_DLOG_4560_Line) >= DATALOG_FAST_DLOG_4560_NumLines) {
    DATALOG_FAST_DLOG_4560_Line = 0;
    DATALOG_FAST_DLOG_4560_Aptr = DATALOG_FAST_DLOG_4560_SAptr;
    f[fastlog::kBufFull] = 1;
  }
}

// The task serves the block that started: it reads and writes the block's words through it.
void start(const BlockFrame& f) {
  f[fastlog::kSampleInterval] = 1;
  blockFields = f.field;
}

void stop(const BlockFrame&) { blockFields = nullptr; }

}  // namespace

bool RegisterFastLogBlock() {
  return RegisterDeviceBlock(DeviceType::DLOG, {.step = fill, .start = start, .stop = stop}) == DeviceRegistration::Done;
}

void* const* FastLogBlockFields() { return blockFields; }
