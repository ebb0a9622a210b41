// The event log in virtual time: changes of the fixture application's list ALARMS.TRIPS queued as
// its pass queues them, written by the task to a fresh disk, with the file made to fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/latchevents.h"
#include "data/varlookup.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/disksim.h"
#include "image/kernel.h"
#include "logs/eventlog.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "tests/platform/file_layer_fixture.h"
#include "tests/support/harness.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostWrite;

constexpr std::uint32_t k2020 = 1'577'836'800;  // 2020-01-01 00:00:00
// The descriptors of the fixture's list, as the log writes them.
const std::string kSel3 = "ALARMS.TRIPS.SEL_3,External Trip Input 3,,500";
const std::string kReset = "ALARMS.TRIPS,Reset command activated,,1";
const std::string kCleared = "ALARMS.TRIPS,All events cleared,,1";
const std::string kAcknowledge = "ALARMS.TRIPS,Acknowledge command activated,,1";
constexpr std::int32_t kEntrySel3 = 3, kEntryReset = 4, kEntryCleared = 5, kEntryAcknowledge = 6;

struct EventLog : file_layer::FileLayer {
  AppHarness store;  // the fixture application's values, its list included
  const BoolWord* trips = nullptr;
  vx::TASK_ID task = 0;

  void SetUp() override {
    FileLayer::SetUp();
    HeadEvent = TailEvent = 0;
    void* address = nullptr;
    ASSERT_EQ(get_dbug_address("ALARMS.TRIPS.LATCH_AE", nullptr, 0, &address, nullptr), kLookupFound);
    trips = static_cast<const BoolWord*>(address);
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 1);
    ASSERT_EQ(StartEventLog(), 0);
    startTask();
  }
  // The task, past the start's barrier.
  void startTask() {
    task = QMOS_CreateProcess(LogEventMonitor, 0x2000, 40, "LogEventMonitor", 0);
    ASSERT_NE(task, 0);
    static_cast<void>(QMOS_ResumeProcess(task));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
  void TearDown() override {
    StopEventLog();
    static_cast<void>(QMOS_KillProcess(task));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    setLatchEventSink(nullptr);
    FileLayer::TearDown();
  }

  void queue(std::int32_t entry, TimeValue time) { SendEventlogEntry(trips, entry, &time); }
  static void run(std::uint32_t ms) { QMOS_SleepMillisec(ms); }
  std::string log() const { return hostRead(app(kEventLogName)); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const std::string text = log();
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
    }
    return out;
  }
  static int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Event-6 records the log raised, by text.
  static std::vector<std::string> errorEvents() {
    std::vector<std::string> out;
    for (std::int32_t i = TailEvent; i != HeadEvent; i = (i + 1) % kAppEventRingSize)
      if (EventSharedMem[i].level == 6) out.emplace_back(EventSharedMem[i].text);
    return out;
  }
  // The read-only attribute shuts the file for writing, as a protected file on the controller.
  static void setReadOnly(bool on) {
    std::int32_t h = QMOS_OpenFileRead(kEventLogName);
    ASSERT_NE(h, 0);
    EXPECT_EQ(QMOS_SetFileAttributes(h, on ? 1 : 44), 0);
    closeAfterReading(h);
  }
};

TEST_F(EventLog, LinesCarryTheDateTheClockAndTheDescriptor) {
  struct Case {
    std::int32_t entry;
    TimeValue time;
    std::string line;
  };
  const Case cases[] = {
      {kEntrySel3, {k2020 + 31 * 86400 + 13 * 3600 + 5 * 60 + 9, 123'999}, "2020-Feb-01 13:05:09.123," + kSel3},
      {kEntryReset, {0, 0}, "1970-Jan-01 00:00:00.000," + kReset},
      // Microseconds of 1,000,000 print as 1000 milliseconds, not as a marked field.
      {kEntryCleared, {k2020 + 365 * 86400 + 86399, 1'000'000},
       "2020-Dec-31 23:59:59.1000," + kCleared},
      {kEntryAcknowledge, {k2020 + 3 * 86400, 5'000}, "2020-Jan-04 00:00:00.005," + kAcknowledge},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    queue(c.entry, c.time);
    expected.push_back(c.line);
  }
  // Entries outside the list, and lists that are not logged, give no line and count as no loss.
  queue(7, {k2020, 0});
  BoolWord other = 0;
  SendEventlogEntry(&other, 1, nullptr);
  run(50);
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(LogEventLostEvents, 0);
  EXPECT_STREQ(ToMonthString(0), "???");
  EXPECT_STREQ(ToMonthString(13), "???");
}

// A reset that clears the entry, or a new arrival that latches it again, before the task runs
// must not change the line of the change already queued.
TEST_F(EventLog, AnEntryKeepsTheTimeItHadWhenQueued) {
  TimeValue evTm{k2020 + 7, 250'000};
  SendEventlogEntry(trips, kEntrySel3, &evTm);
  evTm = {0, 0};
  SendEventlogEntry(trips, kEntryReset, &evTm);
  evTm = {k2020 + 9, 0};
  run(50);
  EXPECT_EQ(lines(), (std::vector<std::string>{"2020-Jan-01 00:00:07.250," + kSel3,
                                               "1970-Jan-01 00:00:00.000," + kReset}));
}

// The list's own pass hands its arrival to the log through the hook the start installed.
TEST_F(EventLog, AnArrivalOfTheListsPassIsWritten) {
  store.setBool("ALARMS.TRIPS.IN_3", true);
  store.runPass(2);
  run(50);
  EXPECT_EQ(lines(), std::vector<std::string>{"1970-Jan-01 00:00:00.000," + kSel3});
}

TEST_F(EventLog, TwentyFiveQueuedAreWrittenAsTwentyAndFiveTenMillisecondsApart) {
  for (std::uint32_t i = 0; i < 25; ++i) queue(kEntrySel3, {k2020 + i, 0});
  std::vector<std::pair<std::size_t, std::int64_t>> seen;  // line count, when it changed
  for (int ms = 0; ms < 60; ++ms) {
    run(1);
    const std::size_t n = lines().size();
    if (seen.empty() || seen.back().first != n) seen.emplace_back(n, emu.nowNs());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, 0u);
  EXPECT_EQ(seen[1].first, 20u);
  EXPECT_EQ(seen[2].first, 25u);
  EXPECT_EQ(seen[2].second - seen[1].second, 10'000'000);
  EXPECT_EQ(lines().back(), "2020-Jan-01 00:00:24.000," + kSel3);
}

// 101 changes while the file cannot be opened: the ring keeps 100, the last is counted; the
// failure is told once, however often the task retries; once the file opens the 100 lines follow
// in their order, then the count.
TEST_F(EventLog, AFileThatCannotBeOpenedIsToldOnceAndLossesAreCountedAfterTheDrain) {
  hostWrite(app(kEventLogName), "");
  setReadOnly(true);
  for (std::uint32_t i = 0; i < 101; ++i) queue(kEntrySel3, {k2020 + i, 0});
  EXPECT_EQ(LogEventLostEvents, 1);
  run(10'000);
  const std::string message = "Error opening \"ae_eventlog.csv\" file!";
  EXPECT_EQ(errorEvents(), std::vector<std::string>{message});
  EXPECT_EQ(occurrences(console, message + "\n"), 1);
  EXPECT_EQ(log(), "");

  setReadOnly(false);
  run(3'000);
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 101u);
  for (std::uint32_t i = 0; i < 100; ++i)
    EXPECT_EQ(got[i], "2020-Jan-01 00:0" + std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") +
                          std::to_string(i % 60) + ".000," + kSel3);
  EXPECT_EQ(got[100], "1 LATCH_AE events were not captured in \"ae_eventlog.csv\"");
  EXPECT_EQ(LogEventLostEvents, 0);
  EXPECT_EQ(errorEvents().size(), 1u);
}

// An open that fails may find the log there all the same: the log keeps its lines, the failure is
// told, and the batch is appended once the retry opens the file.
TEST_F(EventLog, AFailedOpenKeepsTheLinesOfTheLogAndAppendsAtTheRetry) {
  const std::string old = "2019-Dec-31 23:59:59.000," + kReset;
  hostWrite(app(kEventLogName), old + "\n");
  int opens = 0;
  vx::disksim::setOpenFault([&opens](const char* name) {
    return std::string_view(name).ends_with(kEventLogName) && opens++ == 0;
  });
  queue(kEntrySel3, {k2020, 0});
  run(3'000);
  vx::disksim::setOpenFault(nullptr);
  EXPECT_EQ(lines(), (std::vector<std::string>{old, "2020-Jan-01 00:00:00.000," + kSel3}));
  const std::string message = "Error opening \"ae_eventlog.csv\" file!";
  EXPECT_EQ(errorEvents(), std::vector<std::string>{message});
  EXPECT_EQ(occurrences(console, message + "\n"), 1);
}

// A line that a full disk takes only in part is written again once there is room: whole, on a line
// of its own after what was cut, and with no empty line when nothing of it was taken.
TEST_F(EventLog, ALineCutByAFullDiskIsWrittenAgainOnALineOfItsOwn) {
  const std::string first = "2020-Jan-01 00:00:00.000," + kSel3, second = "2020-Jan-01 00:00:01.000," + kReset;
  for (const std::int64_t room : {0, 30}) {
    SCOPED_TRACE(room);
    hostWrite(app(kEventLogName), "");
    HeadEvent = TailEvent = 0;
    queue(kEntrySel3, {k2020, 0});
    run(50);
    vx::disksim::setRoom(room);
    queue(kEntryReset, {k2020 + 1, 0});
    run(50);
    EXPECT_EQ(errorEvents(), std::vector<std::string>{"Error writing to \"ae_eventlog.csv\" file!"});
    vx::disksim::setRoom(-1);
    run(2'100);
    std::vector<std::string> expected{first};
    if (room > 0) expected.push_back(second.substr(0, static_cast<std::size_t>(room)));
    expected.push_back(second);
    EXPECT_EQ(lines(), expected);
  }
}

// The line of the lost changes is their only trace: when the disk cannot take it, the count is
// kept and the line written once it can, though no entry waits by then.
TEST_F(EventLog, ALostCountTheDiskCannotTakeIsKeptAndWrittenLater) {
  hostWrite(app(kEventLogName), "");
  setReadOnly(true);
  std::size_t lineBytes = 0;
  for (std::uint32_t i = 0; i < 101; ++i) queue(kEntrySel3, {k2020 + i, 0});
  for (std::uint32_t i = 0; i < 100; ++i) lineBytes += ("2020-Jan-01 00:00:00.000," + kSel3 + "\n").size();
  run(100);
  setReadOnly(false);
  vx::disksim::setRoom(static_cast<std::int64_t>(lineBytes));  // the entries' lines, not the count's
  run(3'000);
  EXPECT_EQ(lines().size(), 100u);
  EXPECT_EQ(LogEventLostEvents, 1);
  EXPECT_GE(occurrences(console, "Error writing to \"ae_eventlog.csv\" file!\n"), 1);

  vx::disksim::setRoom(-1);
  run(2'100);
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 101u);
  EXPECT_EQ(got[100], "1 LATCH_AE events were not captured in \"ae_eventlog.csv\"");
  EXPECT_EQ(LogEventLostEvents, 0);
}

// A file of 500 KiB or more goes to the older name, replacing it, and the batch starts a new file.
// A crash at any point of that leaves every line written before it, in one file or the other; a
// batch that failed is told once and stays queued, and is written once the disk works again.
TEST_F(EventLog, RollOverAtTheLimitKeepsEveryEarlierLineThroughACrash) {
  const std::string old = disk_fixture::pattern(512'000, 'l');
  const std::string line = "2020-Jan-01 00:00:00.000," + kSel3 + "\n";
  // Bytes the disk still takes before it stops: none (before the rename), 1 and 30 (the new
  // file's first line cut); -1: no crash.
  for (const std::int64_t crashAfter : {-1, 0, 1, 30}) {
    SCOPED_TRACE(crashAfter);
    hostWrite(app(kEventLogName), old);
    hostWrite(app(kEventLogOlderName), "older copy");
    HeadEvent = TailEvent = 0;
    vx::disksim::setCrashAfter(crashAfter);
    queue(kEntrySel3, {k2020, 0});
    run(100);
    const std::string csv = log(), bak = hostRead(app(kEventLogOlderName));
    EXPECT_TRUE(bak == old || (csv == old && bak == "older copy")) << "the full file is kept whole";
    if (crashAfter >= 0) {
      EXPECT_EQ(errorEvents(), std::vector<std::string>{"Error writing to \"ae_eventlog.csv\" file!"});
    }

    vx::disksim::setCrashAfter(-1);
    run(2'100);
    EXPECT_TRUE(hostRead(app(kEventLogOlderName)) == old);
    // What the crash cut stays, on a line of its own; the line itself follows whole, once.
    const std::string cut = line.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(crashAfter, 0)));
    EXPECT_EQ(log(), cut.empty() ? line : cut + "\n" + line);
  }
}

// The stop deletes the task wherever it stands, and in real time a sync gives the processor up (a
// slow disk here holds the task in its first). A batch's file is left to the stop, which closes it;
// a log at its limit, opened only to be measured for the roll-over, is closed with no sync, so that
// no stop finds it open where the task does not know it yet. The release is called here as the
// stop calls it; the Restart tests drive the stop itself. In virtual time the sync runs on the task,
// which the deletion buries inside it: the host's copy of the descriptor the sync works on, above
// the controller's table, stays open in this test process, where on the controller the sync runs
// on to its end and closes it.
TEST_F(EventLog, NoFileStaysOpenWhenTheStopDeletesTheTaskInASync) {
  for (const bool atLimit : {false, true}) {
    SCOPED_TRACE(atLimit ? "a log at its limit" : "no log yet");
    if (atLimit) {
      hostWrite(app(kEventLogName), disk_fixture::pattern(512'000, 'l'));
      startTask();
    }
    const int filesOpen = vx::disksim::openDescriptors();
    bool inSync = false;
    // However the case ends, the watch goes with it.
    struct WatchOff {
      ~WatchOff() { vx::disksim::setSyncWatch({}); }
    } watchOff;
    vx::disksim::setSyncWatch([&, self = task](int) {
      if (vx::taskIdSelf() != self || inSync) return;
      inSync = true;
      QMOS_SleepMillisec(10'000);
    });
    queue(kEntrySel3, {k2020, 0});
    run(50);
    ASSERT_TRUE(inSync);
    ASSERT_EQ(QMOS_KillProcess(task), 1);
    ReleaseEventLogFile();
    vx::disksim::setSyncWatch({});
    EXPECT_EQ(vx::disksim::openDescriptors(), filesOpen);
  }
}

}  // namespace
