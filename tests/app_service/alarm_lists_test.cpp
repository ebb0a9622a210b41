// The application of app/ with its event log on the controller's disk and its latched lists read
// by the svc tool: an alarm, a trip and a configuration error from their condition to the line in
// ae_eventlog.csv and the items of the list, through the resets an operator gives.
//
// What every start shows in the lists, whatever S6 says: the power-up reset reaches the 40 ms alarm
// list at the first 80 ms release with nothing latched, so the list holds only the reset's time;
// no alarm latches at start, although the 40 ms passes read values of the 160 ms group (CAN unit 9's
// demand mode and health among them) as 0 until that group's first release. The power-up trip
// needs S6 from the same 160 ms values, so it latches after both lists have taken that reset: it
// cuts the pulse only for itself.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blocks/latchevents.h"
#include "data/latchlists.h"
#include "data/listtexts.h"
#include "logs/eventlog.h"
#include "platform/qmosproc.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/image/disk_fixture.h"
#include "tests/service/accounts.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

constexpr std::uint32_t k2020 = 1'577'836'800;  // 2020-01-01 00:00:00
const std::string kStartTime = "2020-Jan-01 00:00:10.000,";
const std::string kStartSecond = std::to_string(k2020 + 10);
const std::string kAlarm82 = "ALARMS.ANY.SEL_82,ALM_082 Tunable Alarm,,500";
const std::string kAlarmReset = "ALARMS.ANY,Reset command activated,,1";
const std::string kAlarmCleared = "ALARMS.ANY,All events cleared,,1";
const std::string kAlarmAcknowledge = "ALARMS.ANY,Acknowledge command activated,,1";
// The start's lines of the alarm list (see above).
const std::vector<std::string> kAlarmStart = {kStartTime + kAlarmReset};

// The controller started at 2020-01-01 00:00:10 with S6 as given and its start mode entered, the
// log task running on its disk and the svc tool logged in as service. The speed settings are as
// delivered, which is a configuration error, unless a test commissions them.
template <class Base>
struct PlantOf : Base {
  rig::Controller c{1.0, {}, ""};
  vx::TASK_ID task = 0;
  std::filesystem::path folder = rig::config().appDir;

  void SetUp() override {
    std::filesystem::remove(folder / kEventLogName);
    std::filesystem::remove(folder / kEventLogOlderName);
    rig::installAccounts();
    ASSERT_EQ(StartEventLog(), 0);
    task = QMOS_CreateProcess(LogEventMonitor, 0x2000, 40, "LogEventMonitor", 0);
    ASSERT_NE(task, 0);
    static_cast<void>(QMOS_ResumeProcess(task));
    QMOS_SleepMillisec(1);  // to the start barrier
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    setStartMode(c.app, 2);
    clock({k2020 + 10, 0});
  }
  void TearDown() override {
    StopEventLog();
    static_cast<void>(QMOS_KillProcess(task));
    setLatchEventSink(nullptr);
    vx::clearAccounts();
  }

  // The tool's answer after its login line; a refusal fails the test.
  std::string tool(const std::string& args) {
    const support::CommandRun r =
        svcTool("--port " + std::to_string(c.port()) + " --user service " + args, "SVC_PASSWORD=s3rvice");
    EXPECT_EQ(r.status, 0) << args << ": " << r.out;
    return r.out.substr(r.out.find('\n') + 1);
  }
  void clock(TimeValue t) { c.app.setTime("VORNTARN_IO.RTC.TOD", t); }
  // The lines of the log that hold `part`, once the task has had its turn.
  std::vector<std::string> lines(const std::string& part) {
    QMOS_SleepMillisec(50);
    return disk_fixture::hostLinesWith(folder / kEventLogName, part);
  }
  // The operator's reset from the service tool's trigger, once the shutdown pulse that would cut
  // it is over.
  void reset() {
    while (c.app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(c.app, kR10, 1);
    c.app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(c.app, kR10, 150);
    c.app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(c.app, kR10, 20);
  }
  // ALM_082 raised at 00:00:20.5 and its horn run out: the passes the horn sounded.
  int raiseTunableAlarm() {
    clock({k2020 + 20, 500'000});
    tool("write ALARMS.TUNABLE_ALARM.IN 1");
    int horn = 0;
    for (int pass = 0; pass < 60; ++pass) {
      runPasses(c.app, kR40, 1);
      horn += c.app.getBool("ALARMS.ANY.HORN") ? 1 : 0;
    }
    EXPECT_TRUE(c.app.getBool("ALARMS.ALM_082.B_ALARM"));
    return horn;
  }
};
using Plant = PlantOf<::testing::Test>;
struct PlantStart : PlantOf<::testing::TestWithParam<bool>> {};

// S6 decides the power-up trip, and only the shutdown list shows it.
TEST_P(PlantStart, TheTunableAlarmIsLoggedAcknowledgedOnceAndListedAfterTheStartsSpecials) {
  const bool s6 = GetParam();
  commissionSpeeds(c.app);
  setPowerUpTrip(c.app, s6);
  runPasses(c.app, kR80, 40);
  EXPECT_EQ(c.app.getBool("SHUTDOWNS.SD_08.B_ALARM"), s6);
  EXPECT_EQ(tool("list SHUTDOWNS.ANY"),
            "56 " + kStartSecond + ".000000\n" + (s6 ? "8 " + kStartSecond + ".000000\n" : ""));

  EXPECT_EQ(raiseTunableAlarm(), 7);
  std::vector<std::string> expected = kAlarmStart;
  expected.push_back("2020-Jan-01 00:00:20.500," + kAlarm82);
  expected.push_back("2020-Jan-01 00:00:20.500," + kAlarmAcknowledge);
  EXPECT_EQ(lines(",ALARMS.ANY"), expected);
  EXPECT_EQ(tool("list ALARMS.ANY"),
            "161 " + kStartSecond + ".000000\n163 1577836820.500000\n82 1577836820.500000\n");
}
INSTANTIATE_TEST_SUITE_P(S6, PlantStart, ::testing::Bool());

TEST_F(Plant, AResetClearsTheAlarmOnlyOnceItsConditionHasGoneAndThenTellsAllClearedAMicrosecondLater) {
  setPowerUpTrip(c.app, false);
  runPasses(c.app, kR80, 40);
  raiseTunableAlarm();
  const std::size_t before = lines(",ALARMS.ANY").size();

  clock({k2020 + 30, 250'000});
  reset();
  EXPECT_TRUE(c.app.getBool("ALARMS.ALM_082.B_ALARM"));
  std::vector<std::string> got = lines(",ALARMS.ANY");
  EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()),
            std::vector<std::string>{"2020-Jan-01 00:00:30.250," + kAlarmReset});

  tool("write ALARMS.TUNABLE_ALARM.IN 0");
  runPasses(c.app, kR40, 10);
  EXPECT_TRUE(c.app.getBool("ALARMS.ALM_082.B_ALARM"));
  // The last microsecond of a second: the all-cleared time carries into the next.
  clock({k2020 + 40, 999'999});
  reset();
  EXPECT_FALSE(c.app.getBool("ALARMS.ANY.LATCH_AE"));
  got = lines(",ALARMS.ANY");
  EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<std::ptrdiff_t>(before) + 1, got.end()),
            (std::vector<std::string>{"2020-Jan-01 00:00:40.999," + kAlarmReset,
                                      "2020-Jan-01 00:00:41.000," + kAlarmCleared}));
  EXPECT_EQ(tool("list ALARMS.ANY"), "161 1577836840.999999\n162 1577836841.000000\n163 1577836820.500000\n");
}

TEST_F(Plant, ATunableTripAfterTheStartIsLoggedAndListedAfterTheSpecials) {
  commissionSpeeds(c.app);
  runPasses(c.app, kR10, 250);
  clock({k2020 + 12, 0});
  reset();
  ASSERT_FALSE(c.app.getBool("SHUTDOWNS.ANY.LATCH_AE"));
  runPasses(c.app, kR10, 1100 - c.app.passes(kR10));  // past the 10 s before shutdowns are counted

  clock({k2020 + 25, 125'000});
  tool("write SHUTDOWNS.TUNABLE_TRIP.IN 1");
  runPasses(c.app, kR10, 50);
  EXPECT_TRUE(c.app.getBool("SHUTDOWNS.SD_34.B_ALARM"));
  EXPECT_EQ(lines(",SHUTDOWNS.ANY"),
            (std::vector<std::string>{kStartTime + "SHUTDOWNS.ANY.SEL_8,TRIP_008 Power Up Trip,,500",
                                      kStartTime + "SHUTDOWNS.ANY,Reset command activated,,1",
                                      "2020-Jan-01 00:00:12.000,SHUTDOWNS.ANY,Reset command activated,,1",
                                      "2020-Jan-01 00:00:12.000,SHUTDOWNS.ANY,All events cleared,,1",
                                      "2020-Jan-01 00:00:25.125,SHUTDOWNS.ANY.SEL_34,TRIP_034 Tunable Trip,,500"}));
  const std::string specials = "56 1577836812.000000\n57 1577836812.000001\n";
  EXPECT_EQ(tool("list SHUTDOWNS.ANY"), specials + "34 1577836825.125000\n");

  tool("write SHUTDOWNS.TUNABLE_TRIP.IN 0");
  clock({k2020 + 30, 0});
  reset();
  EXPECT_EQ(tool("list SHUTDOWNS.ANY"), "56 1577836830.000000\n57 1577836830.000001\n");
}

// The inlet pressure's level 1 (set point 60 % of its range by default) held from 00:00:20: the
// event block latches in the 52nd 40 ms pass of its condition and the alarm list logs it there.
TEST_F(Plant, AnAnalogEventLevelReachesTheAlarmListAndTheLogAfterItsDelay) {
  analogin::remoteValue(c.app, 1, 12, 50.0f, 100.0f);
  setTurbineSpeed(c.app, 200.0f);
  tool("write AI_EVENT.INLET_PRESS.USE_SP1_IN 1");
  runPasses(c.app, kR80, 40);
  clock({k2020 + 20, 0});
  analogin::remoteValue(c.app, 1, 12, 61.0f, 100.0f);
  while (!c.app.getBool("_ub2.ALM_LVL1.A_COMPARE")) runPasses(c.app, kR40, 1);
  int passes = 1;
  for (; !c.app.getBool("ALARMS.ALM_072.B_ALARM") && passes < 100; ++passes) runPasses(c.app, kR40, 1);
  EXPECT_EQ(passes, 52);
  EXPECT_EQ(lines("SEL_72"), std::vector<std::string>{"2020-Jan-01 00:00:20.000,ALARMS.ANY.SEL_72,ALM_072 Inlet Steam "
                                                      "Pressure Lvl1 ALM,,500"});
  // Below 100 rpm the levels are overridden: the latched alarm stays until a reset.
  setTurbineSpeed(c.app, 90.0f);
  runPasses(c.app, kR40, 5);
  EXPECT_TRUE(c.app.getBool("ALARMS.ALM_072.B_ALARM"));
}

// Configuration checks true from start-up: the speed settings as delivered contradict each other
// (minimum governor at the probes' failed level and at maximum governor, rated above maximum
// governor, the test limit above the probes' maximum).
TEST_F(Plant, AConfigurationErrorAtStartLatchesAtOnceAndTripsWhenThePowerUpOverrideEnds) {
  runPasses(c.app, kR160, 1);
  EXPECT_TRUE(c.app.getBool("CNFG_LATCH.ANY.LATCH_AE")) << "in the list's first pass";

  // From start-up, counted in 10 ms passes.
  int overrideEnds = 0, trips = 0;
  for (int pass = c.app.passes(kR10) + 1; pass <= 200 && trips == 0; ++pass) {
    runPasses(c.app, kR10, 1);
    if (overrideEnds == 0 && !c.app.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT")) overrideEnds = pass;
    if (c.app.getBool("SHUTDOWNS.SD_12.B_ALARM")) trips = pass;
  }
  EXPECT_EQ(trips, overrideEnds) << "held through the 0.5 s override, tripped in the pass it ended";
  EXPECT_EQ(lines("SHUTDOWNS.ANY.SEL_12"),
            std::vector<std::string>{kStartTime + "SHUTDOWNS.ANY.SEL_12,TRIP_012 Configuration Error,,500"});
  EXPECT_EQ(lines("CNFG_LATCH"), std::vector<std::string>{}) << "the configuration list is not logged";
  // The power-up reset leaves its time and keeps the entries whose checks are still true.
  std::string expected = "136 " + kStartSecond + ".000000\n";
  for (const char* n : {"79", "93", "95", "98"}) expected += n + (" " + kStartSecond) + ".000000\n";
  EXPECT_EQ(tool("list CNFG_LATCH.ANY"), expected);
}

// Contact input 07 given "Casc Setpt Raise" before the start, without the cascade controller: the
// power-up window takes the function at its first sample, and the error stands until the
// configuration is corrected and the list reset.
TEST_F(Plant, AContactInputWhoseFunctionIsNotConfiguredTripsUntilCorrectedAndReset) {
  commissionUnit(c.app);
  setPowerUpTrip(c.app, false);
  setOption(c.app, "CNFG_CASC.CONFIG_B", 1, false);
  c.app.setInt(pinVariable("CNFG_BI.BI_07.FUNCT_C"), 18);
  const std::string function = pinVariable("CNFG_BI.BI_07.FUNCT_INT_OUT");
  const std::string flag = "CNFG_CHECK_BI.DI07CFG_ER.B_NAME";
  for (int n = 0; n < 10 && c.app.getInt(function) != 18; ++n) {
    EXPECT_FALSE(c.app.getBool(flag));
    runPasses(c.app, kR160, 1);
  }
  ASSERT_EQ(c.app.getInt(function), 18);
  EXPECT_TRUE(c.app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME")) << "the window of the power-up";
  EXPECT_TRUE(c.app.getBool(flag)) << "in the pass that took the function";
  EXPECT_TRUE(c.app.getBool("CNFG_LATCH.ANY.SEL_8"));
  EXPECT_TRUE(c.app.getBool("CNFG_LATCH.ANY.LATCH_AE"));
  EXPECT_STREQ(latchListDescriptor("CNFG_LATCH.ANY", 8), "CNFG_LATCH.ANY.SEL_8,Contact Input 07 Error,,500");

  int overrideEnds = 0, trips = 0;
  for (int pass = c.app.passes(kR10) + 1; pass <= 200 && trips == 0; ++pass) {
    runPasses(c.app, kR10, 1);
    if (overrideEnds == 0 && !c.app.getBool("SHUTDOWNS.PWR_UP_OVRD.ONE_SHOT")) overrideEnds = pass;
    if (c.app.getBool("SHUTDOWNS.SD_12.B_ALARM")) trips = pass;
  }
  EXPECT_GT(trips, 0);
  EXPECT_EQ(trips, overrideEnds) << "held through the 0.5 s override, tripped in the pass it ended";
  for (int n = 0; n < 40 && !c.app.getBool("PWR_UP_MSG.COMPLT_DLY.DELAY"); ++n) runPasses(c.app, kR160, 1);
  runPasses(c.app, kR160, 1);
  EXPECT_FALSE(c.app.getBool("PWR_UP_MSG.ENBL_STRT.AND"));
  EXPECT_EQ(tool("list CNFG_LATCH.ANY"), "136 " + kStartSecond + ".000000\n8 " + kStartSecond + ".000000\n");

  reset();
  EXPECT_TRUE(c.app.getBool("CNFG_LATCH.ANY.SEL_8")) << "the cause is still there";
  EXPECT_TRUE(c.app.getBool("SHUTDOWNS.SD_12.B_ALARM"));

  // Corrected: the cascade controller configured in full, its analog input on AI 01 and its speed
  // set-point limits at minimum and maximum governor, then switched on.
  analogin::channelFunction(c.app, 1, 6);
  c.app.setReal("CNFG_CASC.CONFIG_A.IN_4", 3000.0f);
  c.app.setReal("CNFG_CASC.CONFIG_A.LIST_4", 3000.0f);
  c.app.setReal("CNFG_CASC.CONFIG_A.IN_5", 3780.0f);
  c.app.setReal("CNFG_CASC.CONFIG_A.LIST_5", 3780.0f);
  setOption(c.app, "CNFG_CASC.CONFIG_B", 1, true);
  runPasses(c.app, kR160, 1);
  EXPECT_FALSE(c.app.getBool(flag)) << "in the pass the cascade is configured";
  EXPECT_TRUE(c.app.getBool("CNFG_LATCH.ANY.SEL_8")) << "until the list's reset";
  clock({k2020 + 30, 0});
  reset();
  EXPECT_FALSE(c.app.getBool("CNFG_LATCH.ANY.LATCH_AE"));
  EXPECT_FALSE(c.app.getBool("SHUTDOWNS.SD_12.B_ALARM"));
  EXPECT_EQ(tool("list CNFG_LATCH.ANY"), "136 1577836830.000000\n137 1577836830.000001\n")
      << "all cleared a microsecond after the reset";
  runPasses(c.app, kR160, 1);
  EXPECT_TRUE(c.app.getBool("PWR_UP_MSG.ENBL_STRT.AND"));
}

// The lists by number, as the readers and the definition's events see them. A list whose sheet is
// not written yet has no table; the ones written must have the catalogue's size.
TEST_F(Plant, TheNumberedListsAndTheirEventsInTheServiceDefinition) {
  const struct {
    std::int32_t number;
    const char* name;
    const char* shown;  // in the definition: a unit's lists stand under the unit
    std::int32_t entries;
    bool logged;
    const char* events;  // "" for a list whose sheet is not written yet
  } cases[] = {
      {1, "SHUTDOWNS.ANY", "SHUTDOWNS.ANY", 55, true, "58"},
      {2, "ALARMS.ANY", "ALARMS.ANY", 160, true, "163"},
      {3, "CLVN_ALMS.SUMMARY", "CLVN_ALMS.SUMMARY", 90, true, "93"},
      {4, "CLVN_ALMS.TRIP_SUM", "CLVN_ALMS.TRIP_SUM", 35, true, "38"},
      {5, "CNFG_LATCH.ANY", "CNFG_LATCH.ANY", 135, false, "138"},
      {6, "IFACE_TVRX.SUM_ALMS", "IFACE_TVRX.SUM_ALMS", 45, true, "48"},
      {7, "_ub164.AL_MSG", "RX4_DATA.UNIT1.AL_MSG", 83, false, "83"},
      {8, "_ub164.SD_MSG", "RX4_DATA.UNIT1.SD_MSG", 82, false, "82"},
      {9, "_ub165.AL_MSG", "RX4_DATA.UNIT2.AL_MSG", 83, false, "83"},
      {10, "_ub165.SD_MSG", "RX4_DATA.UNIT2.SD_MSG", 82, false, "82"},
      {11, "_ub166.AL_MSG", "RX4_DATA.UNIT3.AL_MSG", 83, false, "83"},
      {12, "_ub166.SD_MSG", "RX4_DATA.UNIT3.SD_MSG", 82, false, "82"},
      {13, "_ub167.AL_MSG", "RX4_DATA.UNIT4.AL_MSG", 83, false, "83"},
      {14, "_ub167.SD_MSG", "RX4_DATA.UNIT4.SD_MSG", 82, false, "82"},
      {15, "_ub168.AL_MSG", "RX4_DATA.UNIT9.AL_MSG", 83, false, "83"},
      {16, "_ub168.SD_MSG", "RX4_DATA.UNIT9.SD_MSG", 82, false, "82"},
  };
  const auto t = c.tool();
  const rig::Definition d(*t);
  int present = 0;
  for (const auto& l : cases) {
    SCOPED_TRACE(l.number);
    const LatchList* list = _latch_lists[l.number];
    ASSERT_EQ(list != nullptr, *l.events != '\0');
    if (list == nullptr) continue;
    ++present;
    EXPECT_STREQ(list->name, l.name);
    EXPECT_EQ(list->entries, l.entries);
    EXPECT_EQ(list->logged, l.logged);
    std::string query = "/ServiceInterfaceDefinition", shown = l.shown;
    for (std::size_t dot; (dot = shown.find('.')) != std::string::npos; shown.erase(0, dot + 1))
      query += "/Namespace[@Name=\"" + shown.substr(0, dot) + "\"]";
    EXPECT_EQ(d.xpath("count(" + query + "/EventStatus[@Name=\"" + shown + "\"]/Event)"), l.events);
  }
  EXPECT_EQ(d.xpath("count(//EventStatus/Event)"), "1363");
  EXPECT_EQ(present, 16);
}

}  // namespace
