// The fast log's ring taken at its full size, with the file cache and the event ring clear: what
// a test sets up before the harness whose block start hands the ring to the print task.
#pragma once
#include <gtest/gtest.h>

#include "executive/appreports.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "platform/qmosfile.h"

inline ::testing::AssertionResult takeFullFastLogRing() {
  _cacheOwner = 0;
  _cacheIndex = 0;
  HeadEvent = TailEvent = 0;
  if (!RegisterFastLogBlock()) return ::testing::AssertionFailure() << "the DLOG block is not registered";
  if (TakeFastLogRing() != 0) return ::testing::AssertionFailure() << "the ring is not taken";
  DATALOG_FAST_DLOG_4560_NumLines = kFastLogLines;
  DATALOG_FAST_DLOG_4560_LineLength = kFastLogLineWords;
  *DATALOG_FAST_DLOG_4560_LineOn = 0;
  return ::testing::AssertionSuccess();
}
