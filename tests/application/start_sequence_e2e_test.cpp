// The start sequence end to end, as an operator sees it: the start refused for an open permissive
// contact (the service screen and the event log), a start that latches the run, counts it and
// begins the fast data log's capture; a trip that stops the capture and writes its file; and a
// controlled stop down to its trip. The groups run on the master clock with the event-log and
// fast-log tasks in the same virtual time; the files are read from the controller's disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blocks/latchevents.h"
#include "executive/appmain.h"
#include "logs/eventlog.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "platform/qmosproc.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/platform/file_layer_fixture.h"
#include "tests/support/datalog_reader.h"
#include "tests/support/fast_log_ring.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

struct StartSequence : file_layer::FileLayer {
  std::unique_ptr<AppHarness> app;
  vx::TASK_ID logTask = 0, fastTask = 0;
  int ticks = 0;  // 5 ms ticks since the start

  void SetUp() override {
    FileLayer::SetUp();
    ASSERT_TRUE(takeFullFastLogRing());
    app = std::make_unique<AppHarness>();  // the fast-log block's start hands the ring to the task
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 1);
    ASSERT_EQ(StartEventLog(), 0);
    logTask = QMOS_CreateProcess(LogEventMonitor, 0x2000, 40, "LogEventMonitor", 0);
    fastTask = QMOS_CreateProcess(DATALOG_FAST_DLOG_4560, 8192, 42, "DATALOG_FAST_DLOG_4560", 0);
    ASSERT_NE(logTask, 0);
    ASSERT_NE(fastTask, 0);
    static_cast<void>(QMOS_ResumeProcess(logTask));
    static_cast<void>(QMOS_ResumeProcess(fastTask));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));

    // Manual start, standstill below minimum governor; the power-up trip reset, then the
    // shutdowns clear for 1.5 s and the configuration checks' delay passed.
    commissionUnit(*app, 1);
    setMinGov(*app, 1000.0f);
    passes(kR10, 250);
    clearShutdowns(*app);
    for (int n = 0; n < 100 && (flag("START.STRT_PRM_D.DELAY") || !flag("PWR_UP_MSG.N_ERR_DLY.DELAY")); ++n)
      passes(kR80, 1);
  }
  void TearDown() override {
    StopEventLog();
    static_cast<void>(QMOS_KillProcess(fastTask));
    static_cast<void>(QMOS_KillProcess(logTask));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    setLatchEventSink(nullptr);
    app.reset();
    ReleaseFastLogRing();
    FileLayer::TearDown();
  }

  // Ticks of 5 ms: the groups as the clock releases them, and the tasks in the same time.
  void tick(int n) {
    for (int k = 0; k < n; ++k, ++ticks) {
      app->runTicks(1);
      QMOS_SleepMillisec(5);
    }
  }
  float seconds() const { return static_cast<float>(ticks) * 0.005f; }
  void passes(int group, int n) {
    const int target = app->passes(group) + n;
    while (app->passes(group) < target) tick(1);
  }
  bool flag(const std::string& name) { return app->getBool(name); }
  // Ticks until `name` reads `value` (at most `limit` s); the seconds it took.
  float until(const std::string& name, bool value, float limit) {
    const float from = seconds();
    while (flag(name) != value && seconds() - from < limit) tick(1);
    EXPECT_EQ(flag(name), value) << name << " within " << limit << " s";
    return seconds() - from;
  }

  // The start key held for `n` 80 ms passes; the passes the start pulse stood.
  int holdStartKey(int n) {
    int pulse = 0;
    app->setBool("IFACE_IN_START.START_KEY.IN", true);
    for (int k = 0; k < n; ++k) {
      passes(kR80, 1);
      pulse += flag("START.PULSE.ONE_SHOT") ? 1 : 0;
    }
    app->setBool("IFACE_IN_START.START_KEY.IN", false);
    return pulse;
  }
  // A start with the permissive contact closed; the run latched and its pulse over.
  void start() {
    setContact(*app, 9, true);
    ASSERT_EQ(holdStartKey(20), timerPasses(1.0f, 0.08f));
    ASSERT_TRUE(flag("START.RUN_CMD.LATCH_R"));
  }

  // The event-log lines that hold `part`, once the task has had its turn.
  std::vector<std::string> logLines(const std::string& part) {
    QMOS_SleepMillisec(50);
    std::vector<std::string> out;
    const std::string text = disk_fixture::hostRead(disk.apps / kEventLogName);
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (text.substr(at, end - at).find(part) != std::string::npos) out.push_back(text.substr(at, end - at));
    }
    return out;
  }
};

// An open contact: the start key latches nothing, the screen and the event log say why. Closed:
// the run latches with a 1.0 s pulse, the start is counted once and the fast log collects.
TEST_F(StartSequence, TheStartPermissiveRefusesThenLatchesTheRunCountsItAndStartsTheFastLog) {
  setContact(*app, 9, false);
  EXPECT_EQ(holdStartKey(10), 0);
  EXPECT_FALSE(flag("START.RUN_CMD.LATCH_R"));
  EXPECT_TRUE(flag("START.STRT_IH.SEL_3"));
  passes(kR160, 4);
  EXPECT_EQ(app->getText("SERVICE.SW_M_NSTR.B_TO_STR"), "\"  Start Perm Not Closed\"");
  const std::vector<std::string> alarm = logLines(",ALARMS.ANY.SEL_45,ALM_045 Start Perm Not Closed,,500");
  EXPECT_EQ(alarm.size(), 1u);
  EXPECT_FALSE(flag("DATALOG_FAST.DLOG.COLLECTING"));

  const float counted = app->getReal("COND_MON.COUNT_1.A_NAME");
  start();
  passes(kR160, 4);
  EXPECT_TRUE(flag("IFACE_OUT_START.STARTED.B_NAME"));
  EXPECT_EQ(app->getReal("COND_MON.COUNT_1.A_NAME"), counted + 1.0f);
  EXPECT_TRUE(flag("DATALOG_FAST.DLOG.COLLECTING"));
  EXPECT_EQ(app->getInt("DATALOG_FAST.DLOG.MAX_SEC"), 163);
  passes(kR160, 20);
  EXPECT_EQ(app->getReal("COND_MON.COUNT_1.A_NAME"), counted + 1.0f) << "one start, one count";
}

// A trip during the capture stops it 20 s later by the 2 s stop pulse; with the file option the
// capture is written 3 s after the stop, 128 records of the lines collected.
TEST_F(StartSequence, ATripStopsTheCaptureTwentySecondsLaterAndTheFileFollowsThreeSecondsAfter) {
  app->setBool("DATALOG_FAST.USE_FILE.IN_2", true);
  start();
  passes(kR160, 30);
  ASSERT_TRUE(flag("DATALOG_FAST.DLOG.COLLECTING"));

  app->setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  until("DATALOG_SLOW.TURB_TRIP.B_NAME", true, 1.0f);
  const float toStop = until("DATALOG_FAST.DLOG.COLLECTING", false, 25.0f);
  EXPECT_GE(toStop, 20.0f);
  EXPECT_LE(toStop, 20.0f + 3 * 0.16f) << "the 160 ms delay, and the trip and the stop crossing groups";
  const std::int32_t lines = *DATALOG_FAST_DLOG_4560_LineOn;
  int pulse = 1;  // the pass that stopped the capture
  for (; flag("DATALOG_SLOW.SD_OS.ONE_SHOT") && pulse < 100; ++pulse) passes(kR40, 1);
  EXPECT_EQ(pulse, timerPasses(2.0f, 0.04f));

  const float toPrint = until("DATALOG_FAST.DLOG.PRINTING", true, 10.0f) + static_cast<float>(pulse) * 0.04f;
  EXPECT_GE(toPrint, 3.0f);
  EXPECT_LE(toPrint, 3.0f + 0.16f);
  until("DATALOG_FAST.DLOG.PRINTING", false, 30.0f);
  EXPECT_FALSE(flag("DATALOG_FAST.DLOG.P_ERROR"));

  const datalog_reader::DataLog log = datalog_reader::readDataLog(disk_fixture::hostRead(disk.apps / "DATALOG_FAST_DLOG1.log"));
  ASSERT_TRUE(log.ok);
  EXPECT_EQ(log.title, std::string("Varnholt Binary Datalog File (MOTOROLA)\0", 40));
  EXPECT_EQ(log.version, 0x3F8CCCCDu);
  EXPECT_EQ(log.name, "DATALOG_FAST_DLOG_4560");
  ASSERT_EQ(log.records.size(), 128u);
  EXPECT_EQ(log.records[0].count, static_cast<std::uint32_t>(lines));
  EXPECT_GE(lines, 2500) << "from the start to 20 s after the trip, 10 ms a line";
}

// A controlled stop from the start interface: the stop in control and the controlling-parameter
// message; with the trip option, the closed HP limiter trips the unit and the event log says so.
TEST_F(StartSequence, AControlledStopEndsInTheNormalShutdownTrip) {
  app->setReal("IFACE_IN_SPEED.MIN_GOV.A_NAME", 2000.0f);
  setMinGov(*app, 2000.0f);
  app->setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3600.0f);
  enterSpeedEntry(*app, 3, "MAX_GOV", 3600.0f);
  app->setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
  enterSpeedEntry(*app, 2, "OSPD_TRIP", 3960.0f);
  enterSpeedEntry(*app, 1, "OST_LIMIT", 4000.0f);
  app->setBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", true);
  setOption(*app, "CNFG_OPERATE.CONFIG_B", 13, true);
  app->setBool("CNFG_OPERATE.CSD_TRIP.B_NAME", true);
  start();
  passes(kR80, 20);
  EXPECT_EQ(app->getText("MESSAGE_START.CNTRL_STOP.B_TO_STR"), "Stopped");

  app->setBool("IFACE_IN_START.CNTRL_ST.IN", true);
  passes(kR80, 4);
  app->setBool("IFACE_IN_START.CNTRL_ST.IN", false);
  until("SPDC.Z01_STEP.SFC_STEP", true, 1.0f);
  passes(kR160, 2);
  EXPECT_EQ(app->getText("MESSAGE_START.CNTRL_STOP.B_TO_STR"), "In Control") << "the latch holds the stop";
  EXPECT_EQ(app->getText("CONT_MESS.CNTRL_MESS.B_TO_STR"), "Controlled Shutdown");

  EXPECT_TRUE(flag("CNTRL_STOP.CSD_TRIP.B_NAME"));
  EXPECT_FALSE(flag("HP_LIMTER.HP_RAMP.P_LIM_1"));
  EXPECT_FALSE(flag("SHUTDOWNS.ANY.SEL_9")) << "no trip before the limiter has closed";
  until("HP_LIMTER.HP_RAMP.P_LIM_1", true, 200.0f);
  until("SHUTDOWNS.ANY.SEL_9", true, 1.0f);
  EXPECT_EQ(logLines(",SHUTDOWNS.ANY.SEL_9,TRIP_009 Normal Shutdown Complete,,500").size(), 1u);
  passes(kR160, 2);
  EXPECT_EQ(app->getText("CONT_MESS.CNTRL_MESS.B_TO_STR"), "Shutdown");
  EXPECT_EQ(app->getText("MESSAGE_START.CNTRL_STOP.B_TO_STR"), "Stopped") << "the trip ends the stop";
}

}  // namespace
