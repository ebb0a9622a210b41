// The fast data log on the application: its 128 channels as the sheet wires them, a capture
// started and stopped by the sheet's inputs and printed by the service command through the real
// print task, the file numbers of successive prints, the automatic write after a stop, and prints
// that fail. Files are read back with a reader written from the format's description.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <bit>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "blocks/blockframe.h"
#include "blocks/fastlogfields.h"
#include "data/appcode.h"
#include "data/byteorder.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/disksim.h"
#include "logs/dlogfile.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "tests/application/app_clock.h"
#include "tests/platform/file_layer_fixture.h"
#include "tests/support/datalog_reader.h"
#include "tests/support/fast_log_ring.h"
#include "tests/support/harness.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostSize;
using disk_fixture::hostWrite;
using datalog_reader::DataLog;
using datalog_reader::readDataLog;
using datalog_reader::Record;

using appclock::kR10;

struct FastLog : file_layer::FileLayer {
  std::unique_ptr<AppHarness> app;
  vx::TASK_ID task = 0;

  void SetUp() override {
    FileLayer::SetUp();
    ASSERT_TRUE(takeFullFastLogRing());
    app = std::make_unique<AppHarness>();  // the block's start hands it to the task
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 1);
    task = QMOS_CreateProcess(DATALOG_FAST_DLOG_4560, 8192, 42, "DATALOG_FAST_DLOG_4560", 0);
    ASSERT_NE(task, 0);
    static_cast<void>(QMOS_ResumeProcess(task));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    tick(200);  // the task's first second
  }
  void TearDown() override {
    static_cast<void>(QMOS_KillProcess(task));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    vx::disksim::setRoom(-1);
    vx::disksim::setCrashAfter(-1);
    app.reset();
    ReleaseFastLogRing();
    FileLayer::TearDown();
  }

  // Ticks of 5 ms: the groups as the clock releases them, and the print task in the same time.
  void tick(int n) {
    for (int k = 0; k < n; ++k) {
      app->runTicks(1);
      QMOS_SleepMillisec(5);
    }
  }
  void seconds(float s) { tick(static_cast<int>(s * 200.0f + 0.5f)); }
  bool flag(const char* field) { return app->getBool(std::string("DATALOG_FAST.DLOG.") + field); }
  // A service command: held 1 s by the 80 ms group.
  void command(int n) { appclock::serviceWrite(*app, "DATALOG_FAST", "DLOG_CMDS.IN_" + std::to_string(n)); }
  // Ticks until the print that the request began has ended (at most 20 s).
  void awaitPrint() {
    for (int k = 0; k < 4000 && !flag("PRINTING"); ++k) tick(1);
    for (int k = 0; k < 4000 && flag("PRINTING"); ++k) tick(1);
  }
  // One 10 ms pass, and the print task's share of the time.
  void pass() {
    appclock::runPasses(*app, kR10, 1);
    QMOS_SleepMillisec(10);
  }
  // A capture of exactly `lines` lines through the sheet's start and stop inputs: both reach the
  // fill by the same way, so the stop comes as many passes after the start as it was given after
  // it (a whole number of 40 ms frames). The speed (channel 0) carries the number of the pass: the
  // probes give it, once the turbine speed's power-up hold (which reads 0) has passed.
  void capture(int lines) {
    for (int k = 0; k < 1000 && !app->getBool("MPU.PWR_UP_DLY.DELAY"); ++k) tick(1);
    app->setBool("DATALOG_FAST.EVENT_STRT.IN_3", true);
    for (int p = 0; p < lines; ++p) {
      appclock::setTurbineSpeed(*app, static_cast<float>(p));
      pass();
    }
    app->setBool("DATALOG_FAST.EVENT_STRT.IN_3", false);
    app->setBool("DATALOG_FAST.EVENT_STP.IN_3", true);
    for (int p = lines; flag("COLLECTING") || p == lines; ++p) {
      appclock::setTurbineSpeed(*app, static_cast<float>(p));
      pass();
    }
    app->setBool("DATALOG_FAST.EVENT_STP.IN_3", false);
    tick(100);
  }
  std::vector<std::string> events(std::uint32_t level) const {
    std::vector<std::string> out;
    for (std::int32_t i = TailEvent; i != HeadEvent; i = (i + 1) % kAppEventRingSize)
      if (EventSharedMem[i].level == level) out.emplace_back(EventSharedMem[i].text);
    return out;
  }
  DataLog file(int n) const {
    return readDataLog(hostRead(app_("DATALOG_FAST_DLOG" + std::to_string(n) + ".log")));
  }
  std::filesystem::path app_(const std::string& name) const { return disk.apps / name; }
};

// Each channel's input is the variable the file names it by, 80 reals then 48 booleans: a value
// given to that variable is what the block reads on the channel, once the movers have carried it
// over from a slower group. Every real variable gets a value of its own; the booleans take the
// bits of their channel's number, one bit a round.
TEST_F(FastLog, TheSheetWiresEveryChannelToTheVariableItsTagNames) {
  AppHarness& app = *this->app;
  const BlockFrame block{FastLogBlockFields(), 0};
  ASSERT_NE(block.field, nullptr);
  auto tagOf = [](int w) { return std::string(kFastLogChannels[w].tag) + "." + kFastLogChannels[w].field; };
  auto moveIntoTheFastGroup = [] {
    for (int slower = 1; slower < kRateGroups; ++slower) _rg_movers[0][slower]();
  };
  for (int w = 0; w < fastlog::kRealChannels; ++w) app.setReal(tagOf(w), 1000.0f + static_cast<float>(w));
  moveIntoTheFastGroup();
  for (int w = 0; w < fastlog::kRealChannels; ++w)
    EXPECT_EQ(block[fastlog::kRealChannel[w]], app.getReal(tagOf(w))) << tagOf(w);
  for (int bit = 0; bit < 6; ++bit) {
    for (int k = 0; k < fastlog::kBoolChannels; ++k)
      app.setBool(tagOf(fastlog::kRealChannels + k), ((k + 1) >> bit & 1) != 0);
    moveIntoTheFastGroup();
    for (int k = 0; k < fastlog::kBoolChannels; ++k)
      EXPECT_EQ(block[fastlog::kBoolChannel[k]], app.getBool(tagOf(fastlog::kRealChannels + k)) ? 1 : 0)
          << tagOf(fastlog::kRealChannels + k) << " bit " << bit;
  }
  const std::set<std::int32_t> steps = {1, 2, 4, 8, 16};
  for (int w = 0; w < kFastLogChannelCount; ++w) EXPECT_TRUE(steps.count(kFastLogChannels[w].step)) << w;
  EXPECT_STREQ(kFastLogChannels[0].displayName, "Speed");
  EXPECT_STREQ(kFastLogChannels[90].displayName, "Halt/Continue Auto Start Contac");
  EXPECT_STREQ(kFastLogChannels[127].tag, "EXH_ENBL.ENABLED");
}

TEST(FastLogChannels, SampleCountsAndSpaceFollowTheLinesAndTheStep) {
  struct Case {
    std::int32_t lines;
    std::int32_t counts[5];  // steps 1, 2, 4, 8, 16
  } cases[] = {
      {0, {0, 0, 0, 0, 0}},
      {500, {500, 250, 125, 63, 32}},
      {16300, {16300, 8150, 4075, 2037, 1018}},
      {16299, {16299, 8150, 4075, 2037, 1018}},
  };
  for (const Case& c : cases)
    for (int s = 0; s < 5; ++s) EXPECT_EQ(FastLogSampleCount(c.lines, 1 << s), c.counts[s]) << c.lines << " " << s;
  EXPECT_EQ(FastLogRequiredBytes(16300, 1), 4'259'086u);
  EXPECT_EQ(FastLogRequiredBytes(0, 1), 37'024u);
}

// Five seconds of capture, printed by the service command: the head, 128 records with their
// counts and intervals by step, the speed's samples oldest first; the next prints go to the file
// numbers 2 and 1 in turn.
TEST_F(FastLog, AFiveSecondCaptureIsPrintedWithItsCountsAndTheFileNumbersAlternate) {
  capture(500);
  EXPECT_EQ(app->getInt("DATALOG_FAST.DLOG.MAX_SEC"), 163);
  EXPECT_FALSE(flag("BUF_FULL"));
  EXPECT_EQ(*DATALOG_FAST_DLOG_4560_LineOn, 500);
  command(3);
  awaitPrint();
  EXPECT_FALSE(flag("P_ERROR"));
  EXPECT_EQ(DLogLocationVal1, kFastLogFinished);

  const DataLog log = file(1);
  ASSERT_TRUE(log.ok);
  EXPECT_EQ(log.title, std::string("Varnholt Binary Datalog File (MOTOROLA)\0", 40));
  EXPECT_EQ(log.version, 0x3F8CCCCDu);
  EXPECT_EQ(log.name, "DATALOG_FAST_DLOG_4560");
  EXPECT_NE(log.system.find("Dynamic Configuration Name:<static configuration only>\rVersion OS:"), std::string::npos);
  EXPECT_NE(log.system.find("\rZED File 23:DIGDRVR_CAN1.104.Module\rDate ZED File 23:"), std::string::npos);
  ASSERT_EQ(log.records.size(), 128u);
  const std::map<std::uint32_t, std::uint32_t> countByStep = {{1, 500}, {2, 250}, {4, 125}, {8, 63}, {16, 32}};
  for (int w = 0; w < 128; ++w) {
    const Record& r = log.records[w];
    const std::uint32_t step = static_cast<std::uint32_t>(kFastLogChannels[w].step);
    EXPECT_EQ(r.display, kFastLogChannels[w].displayName);
    EXPECT_EQ(r.tag, kFastLogChannels[w].tag);
    EXPECT_EQ(r.type, w < 80 ? "A4" : "b");
    EXPECT_EQ(r.interval, 10 * step) << w;
    EXPECT_EQ(r.count, countByStep.at(step)) << w;
    EXPECT_EQ(r.origin, 0u);
  }
  std::vector<float> speed;
  for (std::uint32_t w : log.records[0].samples) speed.push_back(std::bit_cast<float>(w));
  for (std::size_t k = 1; k < speed.size(); ++k) ASSERT_EQ(speed[k], speed[k - 1] + 1.0f) << k;

  std::filesystem::remove(app_("DATALOG_FAST_DLOG1.log"));
  for (int expected : {2, 1}) {
    tick(400);  // the request falls before it is given again
    command(3);
    awaitPrint();
    EXPECT_TRUE(file(expected).ok) << expected;
  }
}

// A stop trigger keeps the capture from starting for as long as it lasts; MAX_SEC shows only
// once a capture has started.
TEST_F(FastLog, AStopTriggerHoldsOffTheStart) {
  app->setBool("DATALOG_FAST.EVENT_STRT.IN_3", true);
  app->setBool("DATALOG_FAST.EVENT_STP.IN_3", true);
  seconds(1.0f);
  EXPECT_FALSE(flag("COLLECTING"));
  EXPECT_EQ(app->getInt("DATALOG_FAST.DLOG.MAX_SEC"), 0);
  app->setBool("DATALOG_FAST.EVENT_STP.IN_3", false);
  seconds(0.2f);
  EXPECT_TRUE(flag("COLLECTING"));
  EXPECT_EQ(app->getInt("DATALOG_FAST.DLOG.MAX_SEC"), 163);
}

// A capture longer than the ring (made short here) keeps its last lines, printed oldest first
// from the stop line on.
TEST_F(FastLog, ACaptureLongerThanTheRingIsPrintedFromTheStopLine) {
  DATALOG_FAST_DLOG_4560_NumLines = 40;
  capture(52);
  EXPECT_TRUE(flag("BUF_FULL"));
  EXPECT_EQ(*DATALOG_FAST_DLOG_4560_LineOn, 12);
  command(3);
  awaitPrint();
  const DataLog log = file(1);
  ASSERT_TRUE(log.ok);
  ASSERT_EQ(log.records[0].count, 40u);
  EXPECT_EQ(log.records[81].count, 3u);  // step 16: ceil(40 / 16)
  std::vector<float> speed;
  for (std::uint32_t w : log.records[0].samples) speed.push_back(std::bit_cast<float>(w));
  for (std::size_t k = 1; k < speed.size(); ++k) ASSERT_EQ(speed[k], speed[k - 1] + 1.0f) << k;
}

// With the file option, a stop from the trend sheet's 2 s shutdown pulse writes the capture about
// 3 s later.
TEST_F(FastLog, WithTheFileOptionAStopWritesTheCaptureThreeSecondsLater) {
  app->setBool("DATALOG_FAST.USE_FILE.IN_2", true);
  app->setBool("DATALOG_FAST.EVENT_STRT.IN_3", true);
  seconds(1.0f);
  app->setBool("DATALOG_FAST.EVENT_STRT.IN_3", false);
  seconds(2.0f);
  ASSERT_TRUE(flag("COLLECTING"));
  app->setBool("DATALOG_SLOW.SD_OS.ONE_SHOT", true);
  int toStop = 0;
  for (; flag("COLLECTING") && toStop < 100; ++toStop) tick(1);
  seconds(2.0f);
  app->setBool("DATALOG_SLOW.SD_OS.ONE_SHOT", false);
  seconds(0.8f);
  EXPECT_EQ(hostSize(app_("DATALOG_FAST_DLOG1.log")), -1);
  awaitPrint();
  EXPECT_TRUE(file(1).ok);
  EXPECT_FALSE(flag("P_ERROR"));
}

// A print that cannot make its .tmp, finds the disk full, is aborted or is cut by a power loss
// keeps the previous file whole; all but the last report event 3 and P_ERROR.
TEST_F(FastLog, AFailedPrintKeepsThePreviousFileAndSaysSo) {
  capture(300);
  hostWrite(app_("DATALOG_FAST_DLOG1.log"), "previous");
  struct Case {
    const char* event;
    std::function<void()> fault;
    std::function<void()> clear;
  } cases[] = {
      {"ERROR:  Error opening DataLog File DATALOG_FAST_DLOG1.tmp",
       [&] { std::filesystem::create_directory(app_("DATALOG_FAST_DLOG1.tmp")); },
       [&] { std::filesystem::remove(app_("DATALOG_FAST_DLOG1.tmp")); }},
      {"ERROR:  Insufficient memory space for DATA_LOG print file", [] { vx::disksim::setRoom(100'000); },
       [] { vx::disksim::setRoom(-1); }},
      {"ERROR:  Error writing DATA_LOG print header",
       [&] {
         app->setBool("DATALOG_FAST.STOP_PRT.IN_1", true);
         tick(100);  // the abort reaches the task before the print begins
       },
       [&] { app->setBool("DATALOG_FAST.STOP_PRT.IN_1", false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    HeadEvent = TailEvent = 0;
    c.fault();
    app->setReal("DATALOG_FAST.COUNTER.COUNTER", 1.0f);
    command(3);
    awaitPrint();
    c.clear();
    EXPECT_TRUE(flag("P_ERROR"));
    EXPECT_EQ(events(3), std::vector<std::string>{c.event});
    EXPECT_EQ(hostRead(app_("DATALOG_FAST_DLOG1.log")), "previous");
    EXPECT_FALSE(std::filesystem::exists(app_("DATALOG_FAST_DLOG1.tmp")));
    tick(400);
  }
  vx::disksim::setCrashAfter(50'000);
  app->setReal("DATALOG_FAST.COUNTER.COUNTER", 1.0f);
  command(3);
  awaitPrint();
  vx::disksim::setCrashAfter(-1);
  EXPECT_EQ(hostRead(app_("DATALOG_FAST_DLOG1.log")), "previous");
}

}  // namespace
