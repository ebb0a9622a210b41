// Start and stop of the application as the platform calls them, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/VornIntrHandler.h"
#include "executive/appmain.h"
#include "executive/blockstart.h"
#include "executive/layerhooks.h"
#include "executive/startbindings.h"
#include "drivers/driverlayer.h"
#include "drivers/driverlink.h"
#include "executive/redundancylink.h"
#include "logs/fastlogring.h"
#include "executive/masterclock.h"
#include "executive/rategroups.h"
#include "executive/taskstats.h"
#include "executive/ttytask.h"
#include "image/boardsim.h"
#include "image/fpga.h"
#include "modbus/MODBUS.h"
#include "modbus/MODMSTR.h"
#include "service/Quenport.h"
#include "tests/executive/startstop_fixture.h"

namespace {

using namespace startstop;

TEST(StartStop, StartAndStopRunTheirStepsInOrder) {
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(tRGStartLocation, 5u);
  EXPECT_EQ(ApplicationRunning, 1u);
  EXPECT_EQ(CurrentAppState, 9u);
  EXPECT_STREQ(OSVersionNumber, "1.04-2");
  EXPECT_STREQ(OSReleaseDate, "5/15/2022");
  EXPECT_EQ(IoLock, 0u) << "outputs released";
  EXPECT_EQ(vx::fpga::peek(kFpgaWatchdog) & 1u, 1u) << "watchdog armed";
  EXPECT_EQ(vx::fpga::peek(kFpgaCpuDisable), 0u);
  EXPECT_EQ(QMOS_SemaphoreCount(update_ee_Mutex), 1);
  EXPECT_EQ(_modSPid[0], -1);
  EXPECT_EQ(_modMPid[199], -1);
  EXPECT_EQ(c.takeReports(), (std::vector<Report>{
                                 state(8, "Application is initializing"),
                                 noEEFile(),
                                 event(12, ""),
                                 state(3, "CPU footprint 6402-1146A (VxWorks 6.9.4.12)"),
                                 state(3, "Zed Coder Version : 1.04-2"),
                                 state(9, "Application is running"),
                             }));
  // The barrier was flushed, not given: every group runs, and a task that waits on it later stays
  // waiting.
  EXPECT_GT(TaskCounter_R160, 0u);
  vx::TASK_ID late = c.emu.spawn("late", 50, [] { static_cast<void>(QMOS_WaitSemaphore(app_inited, -1)); });
  c.settle(100);
  char status[16];
  vx::taskStatusString(late, status);
  EXPECT_STREQ(status, "PEND");
  vx::taskDelete(late);

  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(tRGEndLocation, 19u);
  EXPECT_EQ(ApplicationIsNotStopped, 0u);
  EXPECT_EQ(ApplicationRunning, 0u);
  EXPECT_EQ(ApplicationIsRunning, kApplicationStoppedMarker);
  EXPECT_EQ(IoLock, 1u) << "outputs locked";
  EXPECT_EQ(vx::fpga::peek(kFpgaCpuDisable), 2u);
  EXPECT_EQ(app_inited, 0u);
  EXPECT_EQ(update_ee_Mutex, 0u);
  for (const char* name : {"AppEventMonitor", "SlipMonitor", "MasterClockProcess", "Manage_tNet0Process", "ttytask",
                           "FRTimeTask", "_R10", "_R160", "LogEventMonitor", "DATALOG_FAST_DLOG_4560", "DATA_LOG_M",
                           "scan_tcp", "VORNTARN_IO_TSS_01_5732", "VORNTARN_IO_CHASS_STATUS_5695",
                           "__MASTER_CHASS_TARN_12550"})
    EXPECT_FALSE(c.taskExists(name)) << name;
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_SAptr, nullptr);
  EXPECT_NE(c.console.find("Begin tRGEnd\n"), std::string::npos);
  EXPECT_NE(c.console.find("tRGEnd Done\n"), std::string::npos);
  // The stop's own reports; the forwarder went with the stop, so the platform holds what it had.
  EXPECT_EQ(c.reports, (std::vector<Report>{state(17, "Application is stopping"), state(10, "Application is stopped")}));
}

TEST(StartStop, TheStartConnectsTheFpgaInterruptDispatch) {
  Controller c;
  // A board with no connection left by an earlier start, its models detached again at the end.
  vx::board::reset();
  struct Detach {
    ~Detach() { vx::fpga::setWriteObserver(nullptr); }
  } detach;
  ASSERT_EQ(tRGStart(), 0u);
  // The owners of the sources enable them after the start.
  CpuIntrHandlerInit();
  EnableOneMsIntr();
  const std::uint32_t entries = CpuIntrCount[0], oneMs = CpuIntrCount[3];
  vx::board::raiseSources(0x0004);
  c.settle(10);
  EXPECT_EQ(CpuIntrCount[0], entries + 1);
  EXPECT_EQ(CpuIntrCount[3], oneMs + 1);

  // The stop masks every source.
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  vx::board::raiseSources(0x0004);
  c.settle(10);
  EXPECT_EQ(CpuIntrCount[0], entries + 1);
}

TEST(StartStop, RefusalsChangeNothing) {
  Controller c;
  // A stop before any start; its report waits for the forwarder that the next start creates.
  EXPECT_EQ(tRGEnd(), kStartStopRefused);
  EXPECT_EQ(tRGEndLocation, 1u);
  EXPECT_EQ(CurrentAppState, 10u);

  ASSERT_EQ(tRGStart(), 0u);
  std::vector<Report> started = c.takeReports();
  ASSERT_GE(started.size(), 2u);
  EXPECT_EQ(started[0], state(10, "Application is stopped"));
  EXPECT_EQ(started[1], state(8, "Application is initializing"));
  // A second start: refused, and nothing is reported.
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  EXPECT_EQ(c.takeReports(), std::vector<Report>{});
  EXPECT_EQ(ApplicationRunning, 1u);

  // The application withholds its stop permissive.
  _SYS_INFO_STOP_PER = 0;
  EXPECT_EQ(tRGEnd(), kStartStopRefused);
  EXPECT_EQ(tRGEndLocation, 2u);
  EXPECT_EQ(c.takeReports(), (std::vector<Report>{state(3, "Can not stop. SYS_INFO->STOP_PER field is FALSE.")}));
  EXPECT_NE(c.console.find("Can not stop. SYS_INFO->STOP_PER field is FALSE.\n"), std::string::npos);
  EXPECT_EQ(ApplicationRunning, 1u);
  EXPECT_TRUE(c.taskExists("_R10"));

  _SYS_INFO_STOP_PER = 1;
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(ApplicationIsNotStopped, 0u);
}

// Without the stop permissive a running application refuses to stop; one that does not run
// (failed start, slip) always stops.
TEST(StartStop, StopsFromEveryStartedState) {
  struct Case {
    const char* name;
    Board board;
    bool slip;
  };
  Board notSimplex;
  notSimplex.latchedDipSwitches = 1;
  for (const Case& k : {Case{"failed start", notSimplex, false}, Case{"slipped", Board{}, true}}) {
    SCOPED_TRACE(k.name);
    Controller c(k.board);
    static_cast<void>(tRGStart());  // refused in the first case, by design
    if (k.slip) ApplicationRunning = 0;
    _SYS_INFO_STOP_PER = 0;
    EXPECT_EQ(tRGEnd(), 0u);
    EXPECT_EQ(ApplicationIsNotStopped, 0u);
    EXPECT_FALSE(c.taskExists("MasterClockProcess"));
  }
}

TEST(StartStop, AStartAfterAStopStartsAfresh) {
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  vx::TASK_ID firstOpenWire = _VORNTARN_IO_TSS_01_5732pidOpenWireTest;
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  EXPECT_NE(vx::taskIdVerify(firstOpenWire), vx::OK) << "no task of the first run survives the stop";
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(ApplicationRunning, 1u);
  c.settle();
  EXPECT_GT(TaskCounter_R10, 0u);
}

// A lock ends with a restart of the application, and the restart is a fresh module's start: a lock
// request of the run before neither locks the new run again nor, asserted, keeps its failover idle.
TEST(StartStop, AStartAfterAnIoLockCarriesNoneOfItsWords) {
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  _SYS_INFO_LOCK_PER = 1;
  IoLockRequested = 1;  // the partner's lock, as a settings apply on a pair mirrors it
  c.settle(6000);       // past the housekeeping task's start pause
  ASSERT_EQ(IoLockAsserted, 1u);
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  ASSERT_EQ(tRGStart(), 0u);
  c.settle(6000);
  EXPECT_EQ(IoLockRequested, 0u);
  EXPECT_EQ(IoLockRequestedReset, 0u);
  EXPECT_EQ(IoLockAsserted, 0u);
}

// The free-running supervision tasks end by themselves once the application no longer runs; the
// stop and a new start go on as after any run.
TEST(StartStop, AfterASlipTheSupervisionTasksEndByThemselves) {
  const char* const tasks[] = {"VORNTARN_IO_TSS_01_5732", "VORNTARN_IO_TSS_02_5733", "VORNTARN_IO_CHASS_STATUS_5695"};
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  c.settle(1500);
  ApplicationRunning = 0;  // as a rate-group overrun leaves it
  c.settle(1000);
  for (const char* name : tasks) EXPECT_FALSE(c.taskExists(name)) << name;

  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  ASSERT_EQ(tRGStart(), 0u);
  for (const char* name : tasks) EXPECT_TRUE(c.taskExists(name)) << name;
}

TEST(StartStop, HardwareTypeFromTheRedundancyQueryAndTheLatchedSwitches) {
  struct Case {
    bool query;
    std::int32_t answer;
    unsigned switches;
    std::int32_t type;
  };
  const Case cases[] = {
      {true, 1, 0, 1},  {true, 7, 0x8, 1}, {true, 1, 1, 0}, {true, 1, 4, 0},  {true, 0, 1, 2},
      {true, 0, 2, 2},  {true, 0, 3, 0},   {true, 0, 0, 0}, {true, 0, 0xA, 2}, {false, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "query " << k.query << " answer " << k.answer << " switches " << k.switches);
    Board board;
    board.dualRedundantQuery = k.query;
    board.dualRedundantAnswer = k.answer;
    board.latchedDipSwitches = k.switches;
    Controller c(board);
    EXPECT_EQ(QMOS_FindCpuType(), k.type);
  }
}

TEST(StartStop, ANonSimplexBoardDoesNotRun) {
  struct Case {
    const char* name;
    bool query;
    std::int32_t answer;
    unsigned switches;
    std::vector<Report> events;
  };
  const Report redundant = event(6, "To run Vornbox the hardware must be configured for non-Redundant.");
  const Report switches = event(6, "Switch settings are not correct for simplex Vornbox.");
  const Case cases[] = {
      {"redundant switches", true, 0, 2, {redundant, switches}},
      {"simplex query, switches set", true, 1, 4, {switches}},
      {"no redundancy query", false, 1, 0, {switches}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Board board;
    board.dualRedundantQuery = k.query;
    board.dualRedundantAnswer = k.answer;
    board.latchedDipSwitches = k.switches;
    Controller c(board);
    EXPECT_EQ(tRGStart(), kStartStopRefused);
    std::vector<Report> expected{state(8, "Application is initializing"), noEEFile()};
    expected.insert(expected.end(), k.events.begin(), k.events.end());
    expected.push_back(event(12, ""));
    expected.push_back(state(3, "CPU footprint 6402-1146A (VxWorks 6.9.4.12)"));
    expected.push_back(state(18, "Application is NOT running"));
    EXPECT_EQ(c.takeReports(), expected);
    EXPECT_EQ(ApplicationInitedOK, -1);
    EXPECT_EQ(tRGStartLocation, 5u);
    EXPECT_EQ(ApplicationRunning, 0u);
    EXPECT_EQ(CurrentAppState, 18u);
    EXPECT_EQ(IoLock, 1u) << "outputs stay locked";
    EXPECT_EQ(IsQuenportRunning(), 0);
    EXPECT_EQ(tRGStart(), kStartStopRefused) << "still started until stopped";
  }
}

TEST(StartStop, TheOperatingImageMustBeTheOneBuiltFor) {
  struct Case {
    const char* partNumber;
    const char* osVersion;
    std::vector<Report> reports;
  };
  const Case cases[] = {
      {"6402-1146-B7", "VxWorks 6.9.4.12",
       {state(3, "CPU footprint 6402-1146-B7A (VxWorks 6.9.4.12)"), state(3, "Zed Coder Version : 1.04-2"),
        state(9, "Application is running")}},
      {"6402-1147", "VxWorks 6.9.4.12",
       {event(6, "ERROR: Wrong footprint version installed."),
        event(3, "  The footprint is 6402-1147, expected 6402-1146"), state(18, "Application is NOT running")}},
      {"6402-1146", "VxWorks 7.0",
       {event(6, "ERROR: Wrong footprint version installed."),
        event(3, "  The footprint is 6402-1146, expected 6402-1146"), state(18, "Application is NOT running")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.partNumber);
    Board board;
    board.partNumber = k.partNumber;
    board.osVersion = k.osVersion;
    Controller c(board);
    bool runs = k.reports.back().state == 9;
    EXPECT_EQ(tRGStart(), runs ? 0u : kStartStopRefused);
    std::vector<Report> expected{state(8, "Application is initializing"), noEEFile(), event(12, "")};
    expected.insert(expected.end(), k.reports.begin(), k.reports.end());
    EXPECT_EQ(c.takeReports(), expected);
  }
}

// Work released by the same gate holds the CPU for 40 ms of the first frames: the 10 ms group slips
// before the start has ended, and the start must not report a running application over it.
TEST(StartStop, ASlipInTheFirstFramesRefusesTheStart) {
  Controller c;
  c.emu.spawn("firstFrameHog", 10, [&c] {
    while (app_inited == 0) vx::taskDelay(1);
    static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
    c.emu.consume(40'000'000);
  });
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  EXPECT_EQ(ApplicationRunning, 0u);
  EXPECT_EQ(CurrentAppState, 18u);
  EXPECT_EQ(IoLock, 1u) << "outputs stay locked";
  EXPECT_EQ(vx::fpga::peek(kFpgaWatchdog) & 1u, 0u) << "watchdog not armed";
  std::vector<Report> reports = c.takeReports();
  EXPECT_GE(std::count(reports.begin(), reports.end(), state(18, "Application is NOT running")), 1);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), state(9, "Application is running")), 0);

  _SYS_INFO_STOP_PER = 0;
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(ApplicationIsNotStopped, 0u);
}

// A task or a table that start-up cannot have fails the start; blocks that never got their start
// state or records never run a frame.
TEST(StartStop, AFailedCreationFailsTheStart) {
  struct Case {
    const char* name;
    const char* task;
    std::size_t bytes;
    bool framesHeld;
  };
  const Case cases[] = {
      {"fast-log ring", nullptr, kFastLogRingBytes, true},
      {"rate-group task", "_R40", 0, true},
      {"block task", "DATALOG_FAST_DLOG_4560", 0, true},
      {"housekeeping task", "ttytask", 0, false},
      {"master clock process", "MasterClockProcess", 0, false},
      {"event forwarder", "AppEventMonitor", 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Controller c;
    const std::uint32_t framesBefore = TaskCounter_R10 + TaskCounter_R20 + TaskCounter_R80 + TaskCounter_R160;
    std::string task = k.task ? k.task : "";
    std::size_t bytes = k.bytes;
    if (!task.empty()) c.emu.setSpawnFault([task](const char* name) { return task == name; });
    if (bytes != 0) c.emu.setAllocFault([bytes](std::size_t n) { return n == bytes; });
    EXPECT_EQ(tRGStart(), kStartStopRefused);
    c.emu.setSpawnFault(nullptr);
    c.emu.setAllocFault(nullptr);
    EXPECT_EQ(ApplicationRunning, 0u);
    EXPECT_EQ(CurrentAppState, 18u);
    EXPECT_EQ(RgFramesHeld != 0, k.framesHeld);
    c.settle();
    if (k.framesHeld) {
      EXPECT_EQ(TaskCounter_R10 + TaskCounter_R20 + TaskCounter_R80 + TaskCounter_R160, framesBefore) << "no frame ran";
    }
    // The platform stops the application from a task of its own, which neither the stop nor a
    // suspension of the groups must take for a group whose task was never created; stopped, the
    // module starts again.
    bool suspended = false;
    std::fill(std::begin(RGSuspendValues), std::end(RGSuspendValues), 0xA5A5A5A5u);
    const vx::TASK_ID suspender = c.emu.spawn("suspender", 50, [&suspended] {
      _SuspendRateGroups();
      suspended = true;
      suspendSelf();
    });
    c.settle();
    EXPECT_TRUE(suspended);
    if (!c.taskExists("_R40")) {
      EXPECT_EQ(RGSuspendValues[5], 0u) << "the 40 ms group: not suspended";
    }
    if (vx::taskIdVerify(suspender) == vx::OK) vx::taskDelete(suspender);
    _SYS_INFO_STOP_PER = 0;
    std::uint32_t stopped = 1;
    const vx::TASK_ID stopper = c.emu.spawn("stopper", 50, [&stopped] {
      stopped = tRGEnd();
      suspendSelf();
    });
    // Without the forwarder the stop waits out the 40 s it gives the reports.
    for (int s = 0; s < 60 && stopped == 1; ++s) c.settle();
    EXPECT_EQ(stopped, 0u);
    EXPECT_EQ(tRGEndLocation, 19u);
    EXPECT_EQ(ApplicationIsNotStopped, 0u);
    EXPECT_FALSE(c.taskExists("_R10"));
    if (vx::taskIdVerify(stopper) == vx::OK) vx::taskDelete(stopper);
    EXPECT_EQ(tRGStart(), 0u);
    EXPECT_EQ(tRGEnd(), 0u);
  }
}

TEST(StartStop, AFastLogShortageIsReported) {
  Controller c;
  c.emu.setAllocFault([](std::size_t n) { return n == kFastLogRingBytes; });
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  c.emu.setAllocFault(nullptr);
  EXPECT_EQ(c.takeReports(),
            (std::vector<Report>{state(8, "Application is initializing"), noEEFile(), event(12, ""),
                                 event(6, "FATAL ERROR: Not Enough RAM available for DataLog DATALOG_FAST_DLOG_4560"),
                                 state(3, "CPU footprint 6402-1146A (VxWorks 6.9.4.12)"),
                                 state(18, "Application is NOT running")}));
  EXPECT_NE(c.console.find("ERROR:  Not enough RAM for DataLog.\n"), std::string::npos);
  EXPECT_FALSE(c.taskExists("DATALOG_FAST_DLOG_4560"));
  EXPECT_EQ(DATALOG_FAST_DLOG_4560_SAptr, nullptr);
}

// Without room for the statistics table the controller runs on untimed: every load reads 0.
TEST(StartStop, AStatisticsTableShortageLeavesTheLoadsAtZeroAndTheControllerRunning) {
  Controller c;
  bool failed = false;  // the table's allocation alone
  c.emu.setAllocFault([&failed](std::size_t n) {
    if (failed || n != kTaskTimeSlots * sizeof(TaskTimeRecord)) return false;
    return failed = true;
  });
  EXPECT_EQ(tRGStart(), 0u);
  c.emu.setAllocFault(nullptr);
  EXPECT_NE(c.console.find("Error allocating TaskTimesRG Table\n"), std::string::npos);
  EXPECT_EQ(TaskTimesRG, nullptr);
  EXPECT_EQ(ApplicationRunning, 1u);
  // The frames go on past a whole load interval (402 ticks), whose end finds no table.
  const std::uint32_t frames = TaskCounter_R10;
  vx::taskDelay(3 * vx::sysClkRateGet());
  EXPECT_GE(TaskCounter_R10 - frames, 290u);
  EXPECT_EQ(GetLoadPercentageForRG(2), 0);
  EXPECT_EQ(tRGEnd(), 0u);
}

// A folder whose table names a word the application lacks, required, bound as for the controller's
// whole application (the fixture application is a part of one): the start is refused naming the
// word and the folder, and no frame runs.
std::int32_t* missingWord = nullptr;
const WordBinding kMissingBinding[] = {
    {"MASTER.NO_SUCH.B_NAME", kTypeBool, WordLookup::FullName, SlotOf(missingWord), WordNeed::Required}};
std::int32_t bindMissingWord() { return BindWordsForStart({"drivers", kMissingBinding}, true); }

TEST(StartStop, AMissingRequiredWordRefusesTheStart) {
  Controller c;
  ASSERT_TRUE(InstallLayerHook(LayerStage::BindWords, bindMissingWord));
  const std::uint32_t framesBefore = TaskCounter_R10 + TaskCounter_R160;
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  EXPECT_EQ(c.takeReports(),
            (std::vector<Report>{state(8, "Application is initializing"), noEEFile(), event(12, ""),
                                 event(6, "FATAL ERROR: drivers has no word MASTER.NO_SUCH.B_NAME"),
                                 state(3, "CPU footprint 6402-1146A (VxWorks 6.9.4.12)"),
                                 state(18, "Application is NOT running")}));
  EXPECT_NE(c.console.find("FATAL ERROR: drivers has no word MASTER.NO_SUCH.B_NAME\n"), std::string::npos);
  EXPECT_EQ(missingWord, nullptr);
  EXPECT_EQ(RgFramesHeld, 1);
  c.settle();
  EXPECT_EQ(TaskCounter_R10 + TaskCounter_R160, framesBefore) << "no frame ran";
  _SYS_INFO_STOP_PER = 0;
  EXPECT_EQ(tRGEnd(), 0u);
  // The next start installs the application's hooks again, without this one.
  ClearLayerHooks();
}

// A save in progress holds "update_ee_mutex" from writing the temporary file to renaming it; the
// stop must not delete the saving task in between.
TEST(StartStop, AStopWaitsForAnEESaveToFinish) {
  Controller c;
  ASSERT_EQ(tRGStart(), 0u);
  bool renamed = false;
  vx::TASK_ID saver = c.emu.spawn("saver", 120, [&renamed] {
    static_cast<void>(QMOS_WaitSemaphore(update_ee_Mutex, -1));
    QMOS_SleepMillisec(3000);  // between the write and the rename
    renamed = true;
    static_cast<void>(QMOS_SignalSemaphore(update_ee_Mutex));
    suspendSelf();
  });
  c.settle(10);
  vx::TASK_ID housekeeping = TTYTaskPid;
  TTYTaskPid = saver;  // the save runs in the housekeeping task
  _SYS_INFO_STOP_PER = 1;
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_TRUE(renamed);
  EXPECT_NE(vx::taskIdVerify(saver), vx::OK);
  if (vx::taskIdVerify(housekeeping) == vx::OK) vx::taskDelete(housekeeping);
}

}  // namespace
