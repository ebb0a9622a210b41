// The condition monitor over the application's sheets, its storing task and the value log on the
// controller's disk: what a trip, a restart, the operator's rewrite and a failing disk leave in
// the counts and in the file, read back as a user reads it.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "blocks/nvmemlog.h"
#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/nvlog.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "image/disksim.h"
#include "logs/condmontask.h"
#include "platform/qmosproc.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/platform/file_layer_fixture.h"

namespace {

using namespace appclock;

// The value log as a user reads it: two heading lines, the last slot, the save count and the
// slots, big-endian.
struct ValueLog {
  bool present = false;
  std::int32_t count = -1;
  std::vector<float> slots;
};

ValueLog parseLog(const std::string& bytes) {
  ValueLog log;
  if (bytes.empty()) return log;
  const std::size_t first = bytes.find('\n');
  const std::size_t second = first == std::string::npos ? first : bytes.find('\n', first + 1);
  if (second == std::string::npos || bytes.size() < second + 9) return log;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + second + 1;
  const auto last = static_cast<std::int32_t>(be::get32(data));
  log.count = static_cast<std::int32_t>(be::get32(data + 4));
  if (last < 0 || bytes.size() != second + 9 + 4 * static_cast<std::size_t>(last + 1)) return log;
  for (std::int32_t k = 0; k <= last; ++k) log.slots.push_back(be::getWord<float>(data + 8 + 4 * k));
  log.present = true;
  return log;
}

// The restore installed as the log layer installs it, over a value log's memory as a power-up
// leaves it.
struct RestoreHook {
  RestoreHook() {
    _NVnumWrites = 0;
    ExistingNVFile = 0;
    SetNvMemLogRestore(RestoreCondMonValues);
  }
  ~RestoreHook() { SetNvMemLogRestore(nullptr); }
};

struct CondMon : file_layer::FileLayer {
  RestoreHook hook;  // before the harness: its block start-up restores
  AppHarness app;
  vx::TASK_ID task = 0;
  float elapsed = 0.0f;  // seconds of 80 ms steps since the start

  void SetUp() override {
    FileLayer::SetUp();
    // No trip stands from the power-up and the idle speed is above a standing turbine: each trip
    // at speed is the test's own.
    setPowerUpTrip(app, false);
    commissionUnit(app);
    app.setReal("CNFG_START.CONFIG_A.IN_1", kIdle);
    app.setReal("CNFG_START.CONFIG_A.LIST_1", kIdle);
    ApplicationRunning = 1;
    task = QMOS_CreateProcess(COND_MON_NV_MEM_LOG_4146, 8192, 40, "COND_MON_NV_MEM_LOG_4146", 0);
    ASSERT_NE(task, 0);
    static_cast<void>(QMOS_ResumeProcess(task));
  }
  void TearDown() override {
    static_cast<void>(QMOS_KillProcess(task));
    ApplicationRunning = 0;
    vx::disksim::setWriteFaultAfter(-1);
    FileLayer::TearDown();
  }

  ValueLog log() const { return parseLog(disk_fixture::hostRead(disk.apps / (std::string(uvAppName) + ".nlg"))); }
  // One 80 ms pass of the groups, then 80 ms of the task's time.
  void step() {
    runPasses(app, kR80, 1);
    QMOS_SleepMillisec(80);
    elapsed += 0.08f;
  }
  void run(float seconds) {
    for (float t = 0.0f; t < seconds - 0.04f; t += 0.08f) step();
  }
  // Steps until `done` holds (at most `limit` s); the seconds it took.
  template <class Done>
  float until(Done done, float limit) {
    const float from = elapsed;
    while (!done() && elapsed - from < limit) step();
    EXPECT_TRUE(done()) << "not within " << limit << " s";
    return elapsed - from;
  }
  // The 80 ms pass and the 250 ms poll that follow a save trigger, with a pass of slack.
  static constexpr float kSaveWithin = 0.08f + 0.25f + 0.08f;

  // A trip from the shutdowns' test tunable; it goes with the operator's reset once the tunable
  // is back.
  void trip(bool on) {
    app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", on);
    if (on) return;
    while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) step();
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    until([&] { return !app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); }, 4.0f);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  }
  // The turbine speed, at idle 1 or 100 rpm below it.
  void speedAtIdle(bool at) { setTurbineSpeed(app, at ? kIdle : kIdle - 100.0f); }
  static constexpr float kIdle = 1000.0f;
  // A save from the operator's request, once the power-up pulse has passed.
  void requestSave() {
    app.setBool("COND_MON.SAVE.IN_5", true);
    until([&] { return app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 1.0f);
    app.setBool("COND_MON.SAVE.IN_5", false);
  }
};

// The save count comes from the log, which may bring any count: at the top of its range it stays.
TEST_F(CondMon, ASaveCountAtTheTopOfItsRangeStaysThere) {
  run(11.0f);
  app.setInt("COND_MON.NV_MEM_LOG.COUNT", 0x7FFFFFFF);
  requestSave();
  EXPECT_LE(until([&] { return log().present; }, 1.0f), kSaveWithin);
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 0x7FFFFFFF);
}

// A trip below idle 1 is counted but saves nothing; at idle 1, after a second, the trigger rises
// and the file holds the count one pass and one poll later. After a restart the 31 outputs read
// back the saved values, the counter shows the saved count from the power-up reset on, and the
// next save counts on from the restored save count.
TEST_F(CondMon, ATripAtSpeedIsSavedAndComesBackAfterARestart) {
  run(11.0f);
  speedAtIdle(false);
  trip(true);
  run(2.0f);
  EXPECT_EQ(app.getReal("COND_MON.COUNT_3.A_NAME"), 1.0f);
  EXPECT_FALSE(log().present);
  trip(false);
  run(0.4f);

  speedAtIdle(true);
  trip(true);
  // The second counts from the trip standing: one raised within the reset's pulse waits it out.
  until([&] { return app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); }, 1.0f);
  const float toTrigger = until([&] { return app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 2.0f);
  EXPECT_GE(toTrigger, 1.0f);
  EXPECT_LE(toTrigger, 1.0f + 3 * 0.16f);
  EXPECT_LE(until([&] { return log().present; }, 1.0f), kSaveWithin);
  const ValueLog saved = log();
  ASSERT_EQ(saved.slots.size(), 31u);
  EXPECT_EQ(saved.slots[2], 2.0f);
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 1);

  app.reset();
  elapsed = 0.0f;
  for (int k = 1; k <= 31; ++k)
    EXPECT_EQ(app.getReal("COND_MON.NV_MEM_LOG.OUT_" + std::to_string(k)), saved.slots[static_cast<std::size_t>(k - 1)])
        << "OUT_" << k;
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 1);
  until([&] { return app.getReal("COND_MON.COUNT_3.A_NAME") == 2.0f; }, 1.0f);
  EXPECT_EQ(app.getReal("COND_MON.SD_NUM.A_NAME"), 2.0f);

  run(11.0f);
  requestSave();
  EXPECT_LE(until([&] { return log().count == 2; }, 1.0f), kSaveWithin);
  EXPECT_EQ(log().slots[2], 2.0f);
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 2);
}

// The rewrite saves the operator's presets about 1 s after the command, one slot each as the slot
// table gives them; the counters and hours then carry on from them.
TEST_F(CondMon, ARewriteSavesThePresetsInTheirSlots) {
  struct Slot {
    int slot;
    std::string tunable;  // empty: the slot's source is another sheet's signal
    std::string signal;
    float value;
  };
  std::vector<Slot> slots = {
      {0, "COND_MON.PRIORCNT1.IN_1", "", 11},   {1, "COND_MON.PRIORCNT2.IN_1", "", 12},
      {2, "COND_MON.PRIORCNT3.IN_1", "", 42},   {3, "COND_MON.PRIORCNT4.IN_1", "", 14},
      {4, "COND_MON.PRIORCNT5.IN_1", "", 15},   {5, "COND_MON.TRUNSET.IN", "", 1000.5f},
      {6, "COND_MON.TRUNLDSET.IN", "", 600.25f}, {7, "COND_MON.TRUNLD2SET.IN", "", 300.75f},
      {8, "", "", 0},  // the peaks are 0 while the presets stand
      {9, "", "", 0},                            {10, "COND_MON.PRIORCNT11.IN_1", "", 21},
  };
  // The actuator statistics show their entry values: the odometers by their switches, the hours
  // while reset to zero.
  const char* nodes[] = {"NODE1", "NODE2", "NODE3", "NODE4", "NODE9"};
  const char* entries[] = {"DMDODO_ENTRY.IN", "FDBKODO_ENTRY.IN", "RUN_ENTRY.IN", "HOT_ENTRY.IN"};
  for (int n = 0; n < 5; ++n)
    for (int p = 0; p < 4; ++p)
      slots.push_back({11 + 4 * n + p, "", instanceSheet(std::string("RX4_STATS.") + nodes[n]) + "." + entries[p],
                       static_cast<float>(100 * (n + 1) + p) + 0.5f});
  ASSERT_EQ(slots.size(), 31u);

  run(11.0f);
  for (const Slot& s : slots) {
    if (s.tunable.find("PRIORCNT") != std::string::npos) app.setInt(s.tunable, static_cast<std::int32_t>(s.value));
    else if (!s.tunable.empty()) app.setReal(s.tunable, s.value);
    else if (!s.signal.empty()) app.setReal(s.signal, s.value);
  }
  for (const char* node : nodes)
    for (const char* entrySwitch : {".DMD_ODO.CTRL", ".FDBK_ODO.CTRL", ".RST_2_ZERO.IN"})
      app.setBool(instanceSheet(std::string("RX4_STATS.") + node) + entrySwitch, true);
  serviceWrite(app, "COND_MON", "REWRITE_NV_CMD.IN_1");
  const float toFile = until([&] { return log().present; }, 2.0f);
  EXPECT_GE(toFile, 1.0f);
  EXPECT_LE(toFile, 1.0f + 0.16f + kSaveWithin);
  const ValueLog saved = log();
  ASSERT_EQ(saved.slots.size(), 31u);
  for (const Slot& s : slots) EXPECT_EQ(saved.slots[static_cast<std::size_t>(s.slot)], s.value) << "slot " << s.slot;

  // Past the latch's 6 s the counts come from the counters, loaded from the saved presets, and the
  // hours from the saved totals: 1000.5 h is 1000 h and 30 min.
  run(7.0f);
  EXPECT_FALSE(app.getBool("COND_MON.BEGIN.LATCH"));
  EXPECT_EQ(app.getReal("COND_MON.COUNT_3.A_NAME"), 42.0f);
  EXPECT_EQ(app.getReal("COND_MON.SD_NUM.A_NAME"), 42.0f);
  EXPECT_EQ(app.getReal("COND_MON.COUNT_11.A_NAME"), 21.0f);
  EXPECT_EQ(app.getInt("COND_MON.RIHOURS.OUT_1"), 1000);
  EXPECT_EQ(app.getReal("COND_MON.TRUNHRS.A_NAME"), 1000.0f);
  EXPECT_EQ(app.getReal("COND_MON.TRUNMINS.A_NAME"), 30.0f);
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 1);
}

// A request standing through the power-up pulse saves nothing until it falls and rises again;
// held, it saves once.
TEST_F(CondMon, ARequestFromThePowerUpNeedsANewEdgeAndSavesOnce) {
  app.setBool("COND_MON.SAVE.IN_5", true);
  run(13.0f);
  EXPECT_FALSE(log().present);
  app.setBool("COND_MON.SAVE.IN_5", false);
  run(0.4f);
  app.setBool("COND_MON.SAVE.IN_5", true);
  until([&] { return log().present; }, 1.0f);
  run(10.0f);
  EXPECT_EQ(log().count, 1);
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 1);
}

// A save the disk refuses stands in ALM until a save succeeds; it is counted, as the log counts
// every save it tried. It is not retried, so a
// disk that stays out gives one event per trigger and leaves EE_BUSY free for the tunables' saves
// after the 250 ms poll. A trip meanwhile is captured and reloaded all the same, and the next
// trigger once the disk is back writes its count.
TEST_F(CondMon, AFailedSaveWaitsForTheNextTriggerAndKeepsTheCountsMeanwhile) {
  run(11.0f);
  const auto errorEvents = [] {
    std::size_t n = 0;
    for (const auto& [code, text] : file_layer::events) n += code == 6 ? 1 : 0;
    return n;
  };
  const auto eventTexts = [] {
    std::string all;
    for (const auto& [code, text] : file_layer::events) all += std::to_string(code) + " " + text + "\n";
    return all;
  };
  file_layer::events.clear();
  vx::disksim::setWriteFaultAfter(0);
  // Over a few seconds after each trigger: how long the one write attempt holds EE_BUSY.
  const auto busyAfterTrigger = [&](float seconds) {
    until([&] { return _SYS_INFO_EE_BUSY == 1; }, 1.0f);
    const float held = until([&] { return _SYS_INFO_EE_BUSY == 0; }, 1.0f);
    float busyLater = 0.0f;
    for (const float end = elapsed + seconds; elapsed < end;) {
      step();
      busyLater += _SYS_INFO_EE_BUSY == 1 ? 0.08f : 0.0f;
    }
    EXPECT_EQ(busyLater, 0.0f) << "a failed write is tried again";
    return held;
  };
  requestSave();
  // Past the reload that follows the trigger by 5.1 s, which would undo a trip counted before it.
  EXPECT_LE(busyAfterTrigger(6.0f), 0.25f + 0.08f);
  EXPECT_EQ(errorEvents(), 1u) << eventTexts();
  EXPECT_FALSE(log().present);
  EXPECT_TRUE(app.getBool("COND_MON.NV_MEM_LOG.ALM"));
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 1);

  speedAtIdle(true);
  trip(true);
  until([&] { return app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 2.0f);
  EXPECT_LE(busyAfterTrigger(6.0f), 0.25f + 0.08f);
  EXPECT_EQ(errorEvents(), 2u) << eventTexts();
  EXPECT_EQ(app.getReal("COND_MON.NV_MEM_LOG.OUT_3"), 1.0f);
  EXPECT_EQ(app.getReal("COND_MON.COUNT_3.A_NAME"), 1.0f);
  trip(false);

  vx::disksim::setWriteFaultAfter(-1);
  run(1.0f);
  EXPECT_FALSE(log().present);
  EXPECT_TRUE(app.getBool("COND_MON.NV_MEM_LOG.ALM"));
  requestSave();
  EXPECT_LE(until([&] { return log().present; }, 1.0f), kSaveWithin);
  const ValueLog saved = log();
  ASSERT_EQ(saved.slots.size(), 31u);
  EXPECT_EQ(saved.slots[2], 1.0f);
  EXPECT_EQ(saved.count, 3) << "the two refused attempts are counted too";
  EXPECT_FALSE(app.getBool("COND_MON.NV_MEM_LOG.ALM"));
  EXPECT_EQ(app.getInt("COND_MON.NV_MEM_LOG.COUNT"), 3);
  EXPECT_EQ(errorEvents(), 2u) << eventTexts();
}

// Ten hours since the last reset are saved once: until the reset that follows a save, the total
// is still the saved base plus the hours since the reset, so a second trigger in that window saves
// the same ten hours, and the reset carries on from them. Each case gives the first trigger and the
// second, which returns as the second trigger rises.
struct CondMonSavePair {
  const char* name;  // two saves 1.5 s apart by request; the periodic save and a trip at idle 1
  void (*first)(CondMon&);
  void (*second)(CondMon&);
  friend void PrintTo(const CondMonSavePair& p, std::ostream* os) { *os << p.name; }
};

struct CondMonTwoSaves : CondMon, testing::WithParamInterface<CondMonSavePair> {};

const CondMonSavePair kCondMonSavePairs[] = {
    {"TwoRequestsApart", [](CondMon& t) { t.requestSave(); },
     [](CondMon& t) {
       t.run(1.5f);
       t.requestSave();
     }},
    {"PeriodicThenATripAtIdle1",
     [](CondMon& t) {
       t.app.setReal("COND_MON.NV_TRIG.OUT_1", 23.9999f);
       t.until([&] { return t.app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 1.0f);
     },
     [](CondMon& t) {
       t.speedAtIdle(true);
       t.trip(true);
       t.until([&] { return !t.app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 2.0f);
       t.until([&] { return t.app.getBool("COND_MON.TRIGNV.ONE_SHOT"); }, 2.0f);
     }},
};

TEST_P(CondMonTwoSaves, KeepTheHoursSinceTheResetCountedOnce) {
  run(11.0f);
  app.setTime("COND_MON.TRUNACCUM.ELAP_TIME", TimeValue{36000, 0});
  run(0.4f);
  ASSERT_EQ(app.getInt("COND_MON.RIHOURS.OUT_1"), 10);
  GetParam().first(*this);
  until([&] { return log().count == 1; }, 1.0f);
  GetParam().second(*this);
  EXPECT_EQ(app.getInt("COND_MON.RIHOURS.OUT_1"), 10) << "between the capture and its reset";
  run(8.0f);
  const ValueLog saved = log();
  ASSERT_EQ(saved.count, 2);
  EXPECT_NEAR(saved.slots[5], 10.0f, 0.01f);
  EXPECT_EQ(app.getInt("COND_MON.RIHOURS.OUT_1"), 10);
}

INSTANTIATE_TEST_SUITE_P(Triggers, CondMonTwoSaves, testing::ValuesIn(kCondMonSavePairs),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the period, a save follows the periodic one: the hour counter restarts below the
// period (at 1 h when the period is longer, so 24 h give a save after 24 h and then every 23 h)
// and the trigger falls, so a request saves at once.
struct CondMonPeriod {
  const char* name;
  float period;   // h
  float restart;  // h
  friend void PrintTo(const CondMonPeriod& p, std::ostream* os) { *os << p.name; }
};

struct CondMonPeriodicSave : CondMon, testing::WithParamInterface<CondMonPeriod> {};

const CondMonPeriod kCondMonPeriods[] = {
    {"Shortest", 0.25f, 0.0f}, {"OneHour", 1.0f, 0.0f}, {"Default", 24.0f, 1.0f}};

TEST_P(CondMonPeriodicSave, LeavesTheNextSaveFree) {
  const CondMonPeriod& c = GetParam();
  app.setReal("COND_MON.RSTNVTRIG.IN_2", c.period);
  run(11.0f);
  app.setReal("COND_MON.NV_TRIG.OUT_1", c.period - 0.0001f);
  until([&] { return log().count == 1; }, 1.0f);
  run(1.0f);
  EXPECT_FALSE(app.getBool("COND_MON.RSTNVTRIG.A_COMPARE"));
  EXPECT_NEAR(app.getReal("COND_MON.NV_TRIG.OUT_1"), c.restart, 0.001f);
  run(8.0f);
  requestSave();
  EXPECT_LE(until([&] { return log().count == 2; }, 1.0f), kSaveWithin);
}

INSTANTIATE_TEST_SUITE_P(Periods, CondMonPeriodicSave, testing::ValuesIn(kCondMonPeriods),
                         [](const auto& info) { return std::string(info.param.name); });

// A power cut at any byte of a save leaves the previous save or the new one, whole.
TEST_F(CondMon, ASaveCutAtAnyByteLeavesThePreviousOrTheNewLog) {
  run(11.0f);
  requestSave();
  run(0.5f);
  const std::string before = disk_fixture::hostRead(disk.apps / (std::string(uvAppName) + ".nlg"));
  const ValueLog previous = parseLog(before);
  ASSERT_TRUE(previous.present);

  const NvMemLogWords* words = BoundNvMemLog();
  ASSERT_NE(words, nullptr);
  int sawPrevious = 0, sawNew = 0;
  for (std::int64_t cut = 0; cut <= static_cast<std::int64_t>(before.size()) + 1; ++cut) {
    SCOPED_TRACE(cut);
    disk_fixture::hostWrite(disk.apps / (std::string(uvAppName) + ".nlg"), before);
    for (int k = 0; k < words->slots; ++k) *words->captured[k] = 7.0f + static_cast<float>(k);
    *words->writeRequest = 1;
    vx::disksim::setCrashAfter(cut);
    static_cast<void>(StoreCondMonCapture());
    vx::disksim::setCrashAfter(-1);
    const ValueLog now = log();
    ASSERT_TRUE(now.present);
    if (now.slots == previous.slots) {
      ++sawPrevious;
    } else {
      ASSERT_EQ(now.slots.size(), 31u);
      for (int k = 0; k < 31; ++k) ASSERT_EQ(now.slots[static_cast<std::size_t>(k)], 7.0f + static_cast<float>(k));
      ++sawNew;
    }
  }
  EXPECT_EQ(sawNew, 1);
  EXPECT_GT(sawPrevious, 100);
}

}  // namespace
