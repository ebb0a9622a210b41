// State and event reports: the ring in module memory, the forwarder task and the platform's
// service block (registered by name, as the host program does).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/serviceblock.h"
#include "platform/appevent_link.h"
#include "platform/appstate_link.h"
#include "platform/qmosproc.h"

namespace {

struct Report {
  std::uint32_t level;
  std::uint32_t state;
  std::string text;
  bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.level << ", " << r.state << ", \"" << r.text << "\"}";
}
// Serves both ring records and block records. strnlen stops at the array's size, so a text that
// fills the array without a terminator is not read past its end.
template <typename Record>
Report reportOf(const Record& r) {
  return {r.level, r.state, std::string(r.text, strnlen(r.text, sizeof r.text))};
}

// A task entry takes just one integer here, so the service finds its host and its output list
// through these two pointers.
vx::ServiceBlockHost* drained = nullptr;
std::vector<Report>* received = nullptr;

// The platform's service: empties its block whenever told that it changed.
void platformService(std::intptr_t) {
  for (;;) {
    drained->waitChange(vx::WAIT_FOREVER);
    vx::ServiceRecord r;
    while (drained->take(&r)) received->push_back(reportOf(r));
  }
}

struct AppReports : ::testing::Test {
  vx::Emulator emu;
  std::string console;
  vx::ServiceBlockHost host;
  vx::TASK_ID forwarder = 0;
  vx::TASK_ID platform = 0;
  std::vector<Report> platformGot;

  void SetUp() override {
    emu.setConsole([this](std::string_view text) { console += text; });
    // Equal indices mean an empty ring, so old records need no other removal.
    HeadEvent = TailEvent = 0;
    std::memset(EventSharedMem, 0, sizeof EventSharedMem);
    hAppEvent = 0;
    AppEventsLost = AppEventsLostReported = AppEventsRefusedByPlatform = 0;
    pVxSharedMem = nullptr;
    phVxServiceMutex = phVxServiceEvent = nullptr;
    CurrentAppState = 0;
  }
  // The tasks are killed before the semaphore and the service block they work with are taken down.
  void TearDown() override {
    SetAppEventSender(nullptr);
    SetAppStateSender(nullptr);
    if (forwarder != 0) static_cast<void>(QMOS_KillProcess(forwarder));
    if (platform != 0) static_cast<void>(QMOS_KillProcess(platform));
    if (hAppEvent != 0) static_cast<void>(AppEventCleanup());
    host.uninstall();
  }
  // A failed ASSERT leaves just this helper, not the calling test.
  void install() { ASSERT_TRUE(host.install(emu)); }
  void startForwarder() {
    forwarder = QMOS_CreateProcess(AppEventMonitor, 8192, 40, "AppEventMonitor", 0);
    ASSERT_NE(forwarder, 0);
  }
  // A platform service above the forwarder's priority, so each record leaves the block at once.
  void startPlatformService() {
    // Both pointers must be set before the task is created, since it may run at once.
    drained = &host;
    received = &platformGot;
    platform = QMOS_CreateProcess(platformService, 8192, 30, "tPlatformSvc", 0);
  }
  static void waitMs(int ms) { QMOS_SleepMillisec(static_cast<std::uint32_t>(ms)); }
  std::vector<Report> inBlock() const {
    std::vector<Report> out;
    for (std::uint32_t k = 0; k < host.block.count; ++k) out.push_back(reportOf(host.block.records[k]));
    return out;
  }
  // The head names the next free slot, so the newest record is one behind it; adding the ring size
  // first keeps the index positive when the head has wrapped to 0.
  static Report lastAppended() { return reportOf(EventSharedMem[(HeadEvent + kAppEventRingSize - 1) % kAppEventRingSize]); }
};

TEST_F(AppReports, RecordsCarryTheirCodesAndTextsCutTo79Characters) {
  const std::string hundred(100, 'x');
  struct Case {
    bool state;
    std::uint32_t code;
    const char* text;
    Report expected;
  };
  // An event keeps its code as level and gets state 2; a state report gets level 2 and keeps its
  // code as state. A null text is stored as an empty one.
  const Case cases[] = {
      {false, 3, "abc", {3, 2, "abc"}},
      {true, 9, "Application is running", {2, 9, "Application is running"}},
      {false, 6, hundred.c_str(), {6, 2, std::string(79, 'x')}},
      {false, 12, "", {12, 2, ""}},
      {true, 18, nullptr, {2, 18, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.text);
    // Nothing forwards yet: the record is kept, but the caller learns that no one was woken.
    int woke = c.state ? SendAppState(c.code, c.text) : SendAppEvent(c.code, c.text);
    EXPECT_EQ(woke, 0);
    EXPECT_EQ(lastAppended(), c.expected);
  }
  EXPECT_EQ(HeadEvent, 5);
}

TEST_F(AppReports, ForwarderMovesRecordsOneByOneWithTheCurrentState) {
  install();
  startForwarder();
  CurrentAppState = 8;
  EXPECT_EQ(SendAppState(8, "Application is initializing"), 1);
  EXPECT_EQ(SendAppEvent(12, ""), 1);
  // Interrupt handlers report too.
  emu.raiseAt(emu.nowNs(), "cpurqst", [] { SendAppEvent(6, "Power Failed!"); });
  waitMs(600);
  const std::vector<Report> expected = {{2, 8, "Application is initializing"}, {12, 2, ""}, {6, 2, "Power Failed!"}};
  EXPECT_EQ(inBlock(), expected);
  // The application state travels beside the records: the events above still carry state 2
  // although the current state is 8.
  EXPECT_EQ(host.block.currentState, 8u);
  // No service runs in this test, so the signals pile up and can be counted.
  EXPECT_EQ(QMOS_SemaphoreCount(host.event), 3);  // one signal per record
  EXPECT_EQ(QMOS_SemaphoreCount(host.mutex), 1);  // the mutex is free again
  EXPECT_EQ(AppEventEmpty(0), 1);
}

TEST_F(AppReports, FullRingCountsTheLossAndReportsItOnceRoomIsMade) {
  install();
  // Reports made before the forwarder runs wait in the ring; one slot stays free, so the 60th
  // report finds the ring full.
  for (int k = 0; k < kAppEventRingSize; ++k) SendAppEvent(3, ("r" + std::to_string(k)).c_str());
  EXPECT_EQ(AppEventsLost, 1u);
  // The block holds 20 records, so something must empty it while the forwarder moves 60.
  startPlatformService();
  startForwarder();
  waitMs(1000);
  // 59 reports that found room plus the one that tells of the loss.
  ASSERT_EQ(platformGot.size(), 60u);
  for (int k = 0; k < kAppEventRingSize - 1; ++k) EXPECT_EQ(platformGot[k], (Report{3, 2, "r" + std::to_string(k)}));
  EXPECT_EQ(platformGot.back(), (Report{6, 2, "Application event queue full, 1 reports lost"}));
  // Catching up with AppEventsLost marks the loss as told, so it is not reported again.
  EXPECT_EQ(AppEventsLostReported, 1u);
  EXPECT_NE(console.find("Application event queue full, 1 reports lost\n"), std::string::npos);
  EXPECT_EQ(AppEventEmpty(0), 1);
}

TEST_F(AppReports, FullPlatformBlockDropsTheRecordButCountsIt) {
  install();
  // Pretends the block is full without filling its records.
  host.block.count = vx::kServiceBlockRecords;
  startForwarder();
  SendAppEvent(3, "abc");
  SendAppEvent(3, "def");
  waitMs(600);
  EXPECT_EQ(AppEventEmpty(0), 1);  // the tail moved on
  EXPECT_EQ(host.block.count, 20u);
  EXPECT_EQ(AppEventsRefusedByPlatform, 2u);
  // Two records were refused, yet the exact comparison allows the message once.
  EXPECT_EQ(console, "AppEventMonitor: platform service block full, reports dropped\n");
  // The platform is signalled for refused records as well.
  EXPECT_EQ(QMOS_SemaphoreCount(host.event), 2);
}

TEST_F(AppReports, RecordWaitsInTheRingWhileThePlatformMutexCannotBeTaken) {
  install();
  startForwarder();
  // Lets the forwarder get past its start, so that the short waits below are enough.
  waitMs(600);
  const vx::SEM_ID mutex = host.mutex;
  host.mutex = 0x7fff0001;  // a handle that names no semaphore
  SendAppEvent(3, "kept");
  waitMs(10);
  EXPECT_EQ(AppEventEmpty(0), 0);
  EXPECT_EQ(host.block.count, 0u);
  EXPECT_EQ(QMOS_SemaphoreCount(host.event), 1);  // the platform is told all the same
  host.mutex = mutex;
  // The wake from SendAppEvent() was used up by the failed attempt, so the record needs another.
  // The result is 0 because the record is still in the ring.
  EXPECT_EQ(AppEventEmpty(1), 0);  // as the stop does: wake the forwarder once more
  waitMs(10);
  EXPECT_EQ(AppEventEmpty(0), 1);
  EXPECT_EQ(inBlock(), (std::vector<Report>{{3, 2, "kept"}}));
}

TEST_F(AppReports, AppEventEmptyWakesTheForwarderOnlyWhenAsked) {
  // The semaphore is made by hand and no forwarder runs, so nothing takes the counts away.
  hAppEvent = QMOS_CreateSemaphore("hAppEvent", 0, 100);
  EXPECT_EQ(AppEventEmpty(1), 1);  // empty: nothing to wake for
  EXPECT_EQ(QMOS_SemaphoreCount(hAppEvent), 0);
  SendAppEvent(3, "abc");
  EXPECT_EQ(QMOS_SemaphoreCount(hAppEvent), 1);
  EXPECT_EQ(AppEventEmpty(0), 0);
  EXPECT_EQ(QMOS_SemaphoreCount(hAppEvent), 1);
  EXPECT_EQ(AppEventEmpty(1), 0);
  EXPECT_EQ(QMOS_SemaphoreCount(hAppEvent), 2);
}

TEST_F(AppReports, ForwarderEndsWhenAnyPlatformSymbolIsMissing) {
  for (const char* missing : {vx::kServiceMutexSymbol, vx::kServiceEventSymbol, vx::kServiceBlockSymbol}) {
    SCOPED_TRACE(missing);
    console.clear();
    // Installing anew in each round brings back the symbol removed in the round before.
    install();
    emu.removeSymbol(missing);
    startForwarder();
    // Checked without a wait: the forwarder has already run to its end when startForwarder()
    // returns.
    EXPECT_EQ(console, "Error finding Task Entry point\nAppEventMonitorProcess - GetMemorySymbols failed\n");
    EXPECT_EQ(hAppEvent, 0u);
    EXPECT_NE(vx::taskIdVerify(forwarder), vx::OK);
    // The task ended by itself; clearing the id keeps TearDown() from killing it again.
    forwarder = 0;
    // Reports still go into the ring; none reaches the platform.
    EXPECT_EQ(SendAppEvent(3, "abc"), 0);
    EXPECT_EQ(AppEventEmpty(0), 0);
    waitMs(600);
    EXPECT_EQ(host.block.count, 0u);
    HeadEvent = TailEvent = 0;
    host.uninstall();
  }
}

TEST_F(AppReports, ReportsOfThePlatformLayerReachTheRingOnceConnected) {
  // With no sender connected the report is dropped and the head stays where it was.
  EXPECT_EQ(RaiseAppEvent(3, "dropped"), 0);
  EXPECT_EQ(HeadEvent, 0);
  ConnectAppReportSenders();
  RaiseAppEvent(3, "Cyber Security Enabled");
  EXPECT_EQ(lastAppended(), (Report{3, 2, "Cyber Security Enabled"}));
  ReportAppState(18, "Application is NOT running");
  EXPECT_EQ(lastAppended(), (Report{2, 18, "Application is NOT running"}));
  EXPECT_EQ(console, "");
}

}  // namespace
