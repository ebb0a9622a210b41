// A unit restarts its application without a reboot, as vornbox does on the application's request:
// tRGEnd, then tRGStart in the same process on the same platform. The second start must bring the
// whole controller up again (its tasks, its rate groups on the release schedule, the power-up
// period of the sheets, the service port), and the stop before it must give back everything the
// start took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/appcode.h"
#include "data/persist_names.h"
#include "data/varlookup.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "image/accounts.h"
#include "image/disksim.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/kernel_core.h"
#include "image/memory.h"
#include "image/serviceblock.h"
#include "image/sockets.h"
#include "logs/eventlog.h"
#include "logs/trendlog.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "service/ZqTcp.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/support/host_mappings.h"
#include "tests/support/loopback.h"
#include "tests/support/tempname.h"

namespace {

std::int32_t QMGetVornDR() { return 1; }  // simplex hardware

// The platform under the module: virtual time, its servers on loopback, the peer units unmapped,
// simplex hardware, and a service task that takes the application's reports.
struct Unit {
  vx::Emulator emu{config()};
  vx::ServiceBlockHost block;
  std::vector<std::uint32_t> states;
  std::vector<std::string> events;

  static vx::EmulatorConfig config() {
    vx::EmulatorConfig cfg;
    cfg.abortOnDeadlock = false;
    cfg.appDir = support::ownTempPath("restart_app");
    cfg.portMap = {{502, 0}, {666, 0}, {5001, 0}, {5002, 0}, {5005, 0}};
    cfg.listenAddress = "127.0.0.1";
    return cfg;
  }
  Unit() {
    emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
    rig::installAccounts();
    block.install(emu);
    emu.spawn("tPlatformService", 30, [this] {
      vx::ServiceRecord r;
      while (block.waitChange(vx::WAIT_FOREVER))
        while (block.take(&r))
          if (r.level == 2) states.push_back(r.state);
          else events.emplace_back(r.text, strnlen(r.text, sizeof r.text));
    });
  }
  ~Unit() {
    if (ApplicationIsNotStopped != 0) static_cast<void>(tRGEnd());
    vx::clearAccounts();
    std::error_code ec;
    std::filesystem::remove_all(emu.config().appDir, ec);
  }

  std::multiset<std::string> taskNames() {
    std::multiset<std::string> names;
    for (const auto& [id, task] : emu.kernel().tasks) names.insert(vx::taskName(id));
    return names;
  }
  static unsigned long heapInUse() {
    vx::MEM_PART_STATS stats{};
    vx::memPartInfoGet(vx::memSysPartId, &stats);
    return stats.numBytesAlloc;
  }
};

// A boolean ('B') or integer ('I') word of the application, by its full name.
std::int32_t word(const std::string& name, char type) {
  void* at = nullptr;
  EXPECT_EQ(get_dbug_address(name.c_str(), &type, 0, &at, nullptr), kLookupFound) << name;
  return at != nullptr ? *static_cast<std::int32_t*>(at) : 0;
}

bool flag(const std::string& name) { return word(name, 'B') != 0; }

// The service tool on the controller's port, logged in as service.
std::unique_ptr<rig::Tool> serviceTool() {
  auto tool = std::make_unique<rig::Tool>(boundPort(listenerSocket));
  std::uint8_t level = 0;
  EXPECT_TRUE(tool->link.ok());
  EXPECT_TRUE(tool->client.connect());
  EXPECT_EQ(tool->client.login("service", "s3rvice", &level), 0);
  return tool;
}

// A value the tool reads by name.
bool readFlag(const std::string& name) {
  svc::Value v;
  EXPECT_EQ(serviceTool()->client.readByName(name, &v), 0) << name;
  return v.word != 0;
}

// A command the tool writes by name.
void command(const std::string& name, bool on = true) {
  EXPECT_EQ(serviceTool()->client.writeByName(name, svc::Value::boolean(on)), 0) << name;
}

// A millisecond of the unit's time at a time until the condition holds, at most 20 s.
bool awaitOnTheUnit(const std::function<bool()>& done) {
  for (int ms = 0; ms < 20000 && !done(); ++ms) QMOS_SleepMillisec(1);
  return done();
}

TEST(Restart, AStoppedControllerStartsAgainAndRunsAsAfterItsFirstStart) {
  Unit unit;
  const std::multiset<std::string> platformTasks = unit.taskNames();
  const unsigned long heapBefore = Unit::heapInUse();
  std::multiset<std::string> firstRunTasks;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    unit.states.clear();
    ASSERT_EQ(tRGStart(), 0u);
    EXPECT_EQ(CurrentAppState, kStateRunning);
    EXPECT_EQ(ApplicationRunning, 1u);

    // The sheets' power-up period begins again with each start and lasts 2 s.
    QMOS_SleepMillisec(500);
    EXPECT_TRUE(flag("MASTER.PWR_UP_RST_ONE_SHOT.ONE_SHOT"));
    // Every group released on its pattern, none late.
    const std::uint32_t frames10 = TaskCounter_R10, frames160 = TaskCounter_R160;
    QMOS_SleepMillisec(1600);
    EXPECT_EQ(TaskCounter_R10 - frames10, 160u);
    EXPECT_EQ(TaskCounter_R160 - frames160, 10u);
    for (const RateGroupWords& w : kRateGroupWords) EXPECT_EQ(*w.slipCount, 0) << w.taskName;
    QMOS_SleepMillisec(400);
    EXPECT_FALSE(flag("MASTER.PWR_UP_RST_ONE_SHOT.ONE_SHOT"));
    // The service port answers (a tool's exchange takes virtual time of its own).
    EXPECT_FALSE(readFlag("MASTER.PWR_UP_RST_ONE_SHOT.ONE_SHOT"));
    EXPECT_EQ(unit.states, (std::vector<std::uint32_t>{kStateInitializing, kStateInfo, kStateInfo, kStateRunning}));

    if (run == 1) firstRunTasks = unit.taskNames();
    EXPECT_EQ(unit.taskNames(), firstRunTasks);
    ASSERT_EQ(tRGEnd(), 0u);
    EXPECT_EQ(unit.taskNames(), platformTasks) << "the stop ends every task of the application";
    EXPECT_EQ(Unit::heapInUse(), heapBefore) << "the stop gives back the memory the start took";
  }
}

// A recording the stop cuts short ends with its run. The next start neither asks for a recording of
// its own before anything does (the trend task's first pass would begin one) nor shows the last
// run's figures while nothing is laid out. Nor does it print one: a stop in continuous mode can
// fall while a half-buffer print is pending, which the task's first pass would write as a file of
// no samples over the last one; and a print before this run's first recording has no time stamp or
// interval of its own.
TEST(Restart, TheTrendLogStartsWithoutTheRecordingOfTheRunBefore) {
  Unit unit;
  ASSERT_EQ(tRGStart(), 0u);
  QMOS_SleepMillisec(1200);  // the service port is up
  command("DATALOG_SLOW.EVENT_STRT.IN_3");
  bool collecting = false;
  for (int pass = 0; pass < 20 && !collecting; ++pass) {
    QMOS_SleepMillisec(100);
    collecting = flag("DATALOG_SLOW.TREND_DLOG.COLLECTING");
  }
  ASSERT_TRUE(collecting);
  command("DATALOG_SLOW.EVENT_STRT.IN_3", false);  // the recording goes on until a stop event
  ASSERT_EQ(tRGEnd(), 0u);
  ASSERT_NE(TrendLogTime.sec, 0u);
  ASSERT_NE(TrendSampleInterval, 0);
  // As a stop in continuous mode leaves a full first half waiting for its print.
  RequestDatalogPrintOnMFT = 1;
  DatalogPrintRequested = 1;
  ContinuousDatalogPrintSection = 1;
  ContinuousDatalogCollectSection = 2;
  TrendBufferFull = 1;

  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(TrendRunRequest, 0);
  // Before the trend task's first pass, which would print what is pending.
  EXPECT_EQ(DatalogPrintRequested, 0);
  EXPECT_EQ(RequestDatalogPrintOnMFT, 0);
  EXPECT_EQ(ContinuousDatalogCollectSection, 1);
  EXPECT_EQ(ContinuousDatalogPrintSection, 0);
  EXPECT_EQ(TrendLogTime.sec, 0u);
  EXPECT_EQ(TrendLogTime.usec, 0u);
  EXPECT_EQ(TrendSampleInterval, 0);
  QMOS_SleepMillisec(500);
  EXPECT_EQ(word("DATALOG_SLOW.TREND_DLOG.MAX_SEC", 'I'), 0);
  EXPECT_EQ(word("DATALOG_SLOW.TREND_DLOG.ANALOG_CNT", 'I'), 0);
  EXPECT_FALSE(flag("DATALOG_SLOW.TREND_DLOG.BUF_FULL"));
  ASSERT_EQ(tRGEnd(), 0u);
}

// A write the stop cuts short: a print, a batch of the event log, a save of the value log. On a
// busy controller a print of megabytes outlasts the stop's first steps; here its task is held where
// it gives the processor up with its file open, or a slow disk holds a task in the sync that closes
// its file, and the stop deletes the task there. The file is closed and a .tmp goes with the task,
// never into place; the write cache is free for the next file, EE_BUSY does not hold the tunables'
// saves off, and after the restart the task writes its file again. The trend log prints the empty
// recording, and the event log writes the changes of the power-up, by themselves at every start.
// In virtual time the sync runs on the task, which the deletion buries inside it: the host's copy
// of the descriptor the sync works on, above the controller's table, stays open in this test
// process, where on the controller the sync runs on to its end and closes it.
TEST(Restart, AWriteTheStopCutsShortLeavesNoFileOpen) {
  enum class Held { Pausing, ClosingSync };
  const PersistFileNames valueLog = persistFileNames(".nlg");
  const struct {
    const char* task;
    const char* command;  // what has the task write ("": the start)
    // After each start: the service port is up, and for the value log the power-up's hold-off of
    // saves has passed.
    std::uint32_t commandAtMs;
    std::string file;
    std::string temp;  // "": the task writes its file in place
    Held held;
  } cases[] = {
      {"DATALOG_FAST_DLOG_4560", "DATALOG_FAST.DLOG_CMDS.IN_3", 1200, "DATALOG_FAST_DLOG1.log",
       "DATALOG_FAST_DLOG1.tmp", Held::Pausing},
      {"DATALOG_FAST_DLOG_4560", "DATALOG_FAST.DLOG_CMDS.IN_3", 1200, "DATALOG_FAST_DLOG1.log",
       "DATALOG_FAST_DLOG1.tmp", Held::ClosingSync},
      {"DATA_LOG_M", "", 1200, "TREND_DLOG1.log", "TREND_DLOG1.tmp", Held::Pausing},
      {"LogEventMonitor", "", 1200, kEventLogName, "", Held::ClosingSync},
      {"COND_MON_NV_MEM_LOG_4146", "COND_MON.REWRITE_NV_CMD.IN_1", 11000, valueLog.file, valueLog.temp,
       Held::ClosingSync},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.task) + (c.held == Held::Pausing ? " pausing" : " closing"));
    Unit unit;
    const std::filesystem::path folder = unit.emu.config().appDir;
    auto exists = [&](const std::string& name) { return std::filesystem::exists(folder / name); };
    auto size = [&](const std::string& name) {
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(folder / name, ec);
      return ec ? std::int64_t{-1} : static_cast<std::int64_t>(bytes);
    };

    bool inSync = false;
    // The watch sees this case's words: it goes before they do, also when the case ends early.
    struct WatchOff {
      ~WatchOff() { vx::disksim::setSyncWatch({}); }
    } watchOff;
    // Set before the start, which may run the task: the watch knows it by its name.
    if (c.held == Held::ClosingSync)
      vx::disksim::setSyncWatch([&](int) {
        const char* self = vx::taskName(vx::taskIdSelf());
        if (self == nullptr || std::strcmp(self, c.task) != 0 || inSync) return;
        inSync = true;
        QMOS_SleepMillisec(10000);
      });
    const int filesOpen = vx::disksim::openDescriptors();
    ASSERT_EQ(tRGStart(), 0u);
    QMOS_SleepMillisec(c.commandAtMs);
    if (*c.command != '\0') command(c.command);
    if (c.held == Held::Pausing) {
      // Only a print holds a file while its task waits for the processor.
      ASSERT_TRUE(awaitOnTheUnit([&] { return exists(c.temp) && vx::disksim::openDescriptors() > filesOpen; }));
      ASSERT_EQ(vx::taskSuspend(vx::taskNameToId(c.task)), vx::OK);
    } else {
      ASSERT_TRUE(awaitOnTheUnit([&] { return inSync; }));
    }
    ASSERT_EQ(tRGEnd(), 0u);

    EXPECT_EQ(vx::disksim::openDescriptors(), filesOpen);
    const std::int32_t next = QMOS_CreateFileWrite("next.tmp");
    EXPECT_NE(next, 0);
    EXPECT_EQ(_cacheOwner, next) << "the write cache is free";
    EXPECT_EQ(QMOS_CloseFile(next), 1);
    EXPECT_EQ(_SYS_INFO_EE_BUSY, 0);
    if (!c.temp.empty()) {
      EXPECT_FALSE(exists(c.file));
      EXPECT_FALSE(exists(c.temp));
    }

    const std::int64_t before = size(c.file);
    ASSERT_EQ(tRGStart(), 0u);
    QMOS_SleepMillisec(c.commandAtMs);
    if (*c.command != '\0') command(c.command);
    EXPECT_TRUE(awaitOnTheUnit([&] { return size(c.file) > before; }));
    ASSERT_EQ(tRGEnd(), 0u);
  }
}

// The trend log's layout reads its configuration file with pauses: after every refill of its
// buffer and after each of the first reported errors. A stop that deletes the task in one closes the
// file, and after the next start the layout reads it again and the recording begins.
TEST(Restart, AStopWhileTheTrendLogReadsItsConfigurationLeavesNoFileOpen) {
  Unit unit;
  {
    const std::filesystem::path folder = unit.emu.config().appDir;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / kTrendConfigFile);
    out << kTrendConfigHeader << "\n";
    for (int k = 1; k <= 8; ++k) out << "NO.SUCH.VAR" << k << " x\n";  // each one a reported error
  }
  const int filesOpen = vx::disksim::openDescriptors();
  ASSERT_EQ(tRGStart(), 0u);
  QMOS_SleepMillisec(1200);  // the service port is up
  command("DATALOG_SLOW.EVENT_STRT.IN_3");
  // The first error is reported; four more pauses follow with the file open.
  ASSERT_TRUE(awaitOnTheUnit([] { return TrendConfigError == 1; }));
  ASSERT_GT(vx::disksim::openDescriptors(), filesOpen);
  ASSERT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(vx::disksim::openDescriptors(), filesOpen);

  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(TrendConfigError, 0);
  QMOS_SleepMillisec(1200);
  command("DATALOG_SLOW.EVENT_STRT.IN_3");
  EXPECT_TRUE(awaitOnTheUnit([] { return flag("DATALOG_SLOW.TREND_DLOG.COLLECTING"); }));
  EXPECT_EQ(TrendConfigError, 1);
  EXPECT_EQ(vx::disksim::openDescriptors(), filesOpen);
  ASSERT_EQ(tRGEnd(), 0u);
}

// A stop deletes the application's tasks wherever they stand; their stacks go back to the host, so
// a unit restarted again and again in one process never runs out of the mappings the host allows.
TEST(Restart, StopsAndStartsKeepTheHostsMemoryMappingsLevel) {
  Unit unit;
  const auto restart = [] {
    ASSERT_EQ(tRGStart(), 0u);
    QMOS_SleepMillisec(2100);  // a stop waits for the end of the power-up period
    ASSERT_EQ(tRGEnd(), 0u);
  };
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(restart());
  const int settled = support::hostMappings();
  constexpr int kRestarts = 40;
  for (int i = 0; i < kRestarts; ++i) ASSERT_NO_FATAL_FAILURE(restart());
  // Kept, the stacks of the tasks a stop deletes would add some 50 a restart; the heap of a
  // sanitizer build grows by a few while it fills its quarantine.
  EXPECT_LT(support::hostMappings() - settled, kRestarts);
}

// The service tool's shutdown locks the outputs; its reset ends the lock with "Resetting Control",
// which the platform answers with a restart. The restarted application has its outputs released and
// keeps them so: the shutdown the run before has served asks for no lock of the new run.
TEST(Restart, AShutdownAndResetFromTheServiceToolRestartTheControllerUnlocked) {
  Unit unit;
  ASSERT_EQ(tRGStart(), 0u);
  QMOS_SleepMillisec(6000);  // past the housekeeping task's first passes
  ASSERT_FALSE(readFlag("MASTER.IO_LOCK.B_NAME"));
  ASSERT_EQ(serviceTool()->client.request({0x11})->status, 0);
  ASSERT_TRUE(awaitOnTheUnit([] { return readFlag("MASTER.IO_LOCK.B_NAME"); }));
  ASSERT_EQ(serviceTool()->client.request({0x10})->status, 0);
  static_cast<void>(serviceTool());  // its connect runs the reset
  ASSERT_TRUE(awaitOnTheUnit([&] {
    return std::find(unit.events.begin(), unit.events.end(), "Resetting Control") != unit.events.end();
  }));
  // As vornbox answers it: a stop and a start in the same process.
  ASSERT_EQ(tRGEnd(), 0u);
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(ApplicationRunning, 1u);
  // Until well past the new housekeeping task's start pause and its first passes.
  QMOS_SleepMillisec(1200);  // the service port is up
  auto tool = serviceTool();
  int lockedAt = 0;
  for (int second = 2; second <= 10 && lockedAt == 0; ++second) {
    QMOS_SleepMillisec(1000);
    svc::Value lock;
    ASSERT_EQ(tool->client.readByName("MASTER.IO_LOCK.B_NAME", &lock), 0);
    if (lock.word != 0) lockedAt = second;
  }
  EXPECT_EQ(lockedAt, 0) << "the outputs locked again, in second " << lockedAt << " after the restart";
}

}  // namespace
