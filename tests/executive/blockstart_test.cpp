// What block start-up leaves behind for the first frame: its tasks, the fast-log ring and the
// driver records.
#include <gtest/gtest.h>

#include "app/supervisor.h"
#include "executive/appmain.h"
#include "executive/blockstart.h"
#include "canopen/canlayer.h"
#include "drivers/driverlayer.h"
#include "logs/fastlogring.h"
#include "logs/loglayer.h"
#include "drivers/driverlink.h"
#include "modbus/modbuslayer.h"
#include "tests/executive/startstop_fixture.h"

namespace {

using namespace startstop;

// Each test builds a Controller, runs tRGStart() and then examines the kernel and the global words
// it left. The first looks up every listed task by name and compares its priority and, where the
// table gives one, the global word that holds its id. The second spoils the heap and some driver
// records beforehand, so that the expected values can come only from the start itself.
TEST(BlockStart, TasksStartWithTheirPriorities) {
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  struct Case {
    const char* name;
    int priority;
    const vx::TASK_ID* id;
  };
  // A lower number is more urgent, as usual in VxWorks, so the list runs from most to least
  // urgent. A null id means that just the name and priority are checked.
  const Case cases[] = {
      {"Manage_tNet0Process", 2, &Manage_tNet0Priority},
      {"MasterClockProcess", 6, &RunMasterClockSched},
      {"_R10", 11, nullptr},
      {"_R160", 15, nullptr},
      {"_CANOPEN_DRXSlowMsg", 39, &_CANOPEN_DRXSlowMsgPid0},
      {"__MASTER_CHASS_TARN_12550", 39, &__MASTER_CHASS_TARN_12550pid},
      {"_DRX_Tx_Rcv_Identity", 39, &_DRX_Tx_Rcv_IdentityPid0},
      {"AppEventMonitor", 40, &AppEventMonitorPID},
      {"SlipMonitor", 40, &MThread},
      {"ttytask", 40, &TTYTaskPid},
      {"VORNTARN_IO_TSS_01_5732", 40, &_VORNTARN_IO_TSS_01_5732pidOpenWireTest},
      {"VORNTARN_IO_TSS_02_5733", 40, &_VORNTARN_IO_TSS_02_5733pidOpenWireTest},
      {"LogEventMonitor", 40, &LogEventMonitorPID},
      {"VORNTARN_IO_CHASS_STATUS_5695", 40, &_VORNTARN_IO_CHASS_STATUS_5695pidTemp},
      {"COND_MON_NV_MEM_LOG_4146", 40, &_COND_MON_NV_MEM_LOG_4146pid},
      {"scan_tcp", 40, &_scan_tcpPid},
      {"DATALOG_FAST_DLOG_4560", 42, &_DATALOG_FAST_DLOG_4560pid},
      {"DATA_LOG_M", 42, &_DATA_LOG_M_pid},
      {"FRTimeTask", 251, &FRTimeTaskPid},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    vx::TASK_ID id = vx::taskNameToId(k.name);
    // A missing task ends the whole test here, because a priority read for an invalid id would
    // mean nothing.
    ASSERT_NE(id, vx::ERROR);
    int priority = 0;
    vx::taskPriorityGet(id, &priority);
    EXPECT_EQ(priority, k.priority);
    if (k.id != nullptr) {
      EXPECT_EQ(*k.id, id);
    }
  }
}

TEST(BlockStart, TheFastLogRingAndTheDriverRecordsAreReady) {
  Controller c;
  // Whatever the heap held before, the ring starts empty.
  void* junk = QMOS_GetMem(kFastLogRingBytes);
  ASSERT_NE(junk, nullptr);
  std::memset(junk, 0xA5, kFastLogRingBytes);
  // Freed while still full of 0xA5, so a ring placed on this memory and not cleared would show up
  // in the count below.
  QMOS_FreeMem(junk, kFastLogRingBytes);
  // Every preset differs from the value a reset would give, which shows which fields the start
  // writes on each channel.
  for (int ch : {3, 7}) {
    stVornActData[ch] = {};
    stVornActData[ch].Rategroup = 7;
    stVornActData[ch].Command = 99;
    stVornActData[ch].Shutdown = 5;
  }
  stVornTssData[1].Tau1Ms = 3;

  ASSERT_EQ(tRGStart(), 0u);
  ASSERT_NE(DATALOG_FAST_DLOG_4560_SAptr, nullptr);
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_Aptr, DATALOG_FAST_DLOG_4560_SAptr);
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_LineOn, &DATALOG_FAST_DLOG_4560_TLineOn);
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_TLineOn, 0);
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_NumLines, 16300u);
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_LineLength, 128u);
  std::uint32_t nonZero = 0;
  // Counts over all 2,086,400 elements, so a dirty ring gives one failure instead of one per
  // element.
  for (std::uint32_t i = 0; i < 16300u * 128u; ++i) nonZero += DATALOG_FAST_DLOG_4560_SAptr[i] != 0;
  EXPECT_EQ(nonZero, 0u);

  EXPECT_EQ(stVornActData[3].Rategroup, 10);
  EXPECT_EQ(stVornActData[3].Command, 0);
  EXPECT_EQ(stVornActData[3].Shutdown, 0u);
  EXPECT_EQ(stVornActData[7].Rategroup, 10);
  EXPECT_EQ(stVornActData[7].Command, 99) << "actuator commands are the actuator blocks' own";
  EXPECT_EQ(stVornTssData[1].Tau1Ms, 10);
  EXPECT_EQ(stVornTssData[1].Tau2Ms, 10);
  // Checking the sum leaves open how the two uses are split between the entries.
  EXPECT_EQ(VornTssUsed[0] + VornTssUsed[1], 2u);
}

}  // namespace
