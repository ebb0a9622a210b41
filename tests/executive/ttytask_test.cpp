// The housekeeping task: requests act once per rising edge, the lock reaches the partner first,
// and the platform's stop permissive word follows the application's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "executive/ttytask.h"
#include "executive/ttytask.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"
#include "platform/timeofday.h"

namespace {

// The callbacks in kWatching belong to no object and capture nothing, so they reach the running
// test through these globals. SetUp points them at the current fixture before any pass runs.
vx::Emulator* theEmu = nullptr;
std::vector<std::string>* calls = nullptr;
int serialChecks = 0;

void note(const std::string& what) { calls->push_back(what); }
std::int64_t nowMs() { return theEmu->nowNs() / 1'000'000; }

const TtyTaskCalls kWatching = {
    [] { ++serialChecks; },
    [] { note("save"); },
    [](std::uint32_t type, std::uint32_t index) {
      char text[32];
      std::snprintf(text, sizeof text, "mirror %x/%x @%lld", type, index, static_cast<long long>(nowMs()));
      note(text);
    },
    [] { note("assert @" + std::to_string(nowMs())); },
    [] { note("restart"); },
    [] { note("rtc"); },
};

// Each test gets a new fixture and so fresh latches, but the task's request words are globals that
// outlive it. SetUp therefore sets them one by one: permissives given, no request pending,
// application running.
struct TtyTask : ::testing::Test {
  vx::Emulator emu;
  std::string console;
  std::vector<std::string> log;
  TtyLatches latches;

  void SetUp() override {
    emu.setConsole([this](std::string_view text) { console += text; });
    theEmu = &emu;
    calls = &log;
    serialChecks = 0;
    ttyTaskCalls = kWatching;
    _SYS_INFO_STOP_PER = 1;
    _SYS_INFO_LOCK_PER = 1;
    _SYS_INFO_UPDATE_EE = 0;
    _SYS_INFO_EE_BUSY = 0;
    _SYS_INFO_LOCK_IO = 0;
    _ZQCommandUpdateEE = 0;
    IoLockRequested = 0;
    IoLockRequestedReset = 0;
    IoLockAsserted = 0;
    I2C_ClockNeedsUpdated = 0;
    ApplicationRunning = 1;
    // With no platform word, tests that skip ttytaskSetUp run their passes without one.
    ApplicationSDPermissive = nullptr;
  }
  void TearDown() override { ttyTaskCalls = kTtyTaskDefaultCalls; }
  // The log without the times of day.
  std::vector<std::string> what() const {
    std::vector<std::string> out;
    // A line without the mark stays whole: find gives npos, and substr then takes everything.
    // "mirror 7710/1212 @500" becomes "mirror 7710/1212", while "restart" is unchanged.
    for (const std::string& line : log) out.push_back(line.substr(0, line.find(" @")));
    return out;
  }
};

// A request counts as dropped only in a pass that sees it low with no save running. The second
// case is low only while busy is 1 and gives one save in all; the third has a pass with both at 0,
// so raising the request again gives a second.
TEST_F(TtyTask, SaveRequestsActOncePerRisingEdge) {
  struct Pass {
    std::int32_t request, busy;
    std::uint32_t remote;
  };
  struct Case {
    const char* name;
    std::vector<Pass> passes;
    int saves;
  };
  const Case cases[] = {
      {"request held for ten passes", std::vector<Pass>(10, Pass{1, 0, 0}), 1},
      {"dropped while a save runs, raised before it ends", {{1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1},
      {"dropped while no save runs, raised again", {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, 2},
      {"remote requests, each once", {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}}, 2},
      {"remote and application requests together", {{1, 0, 1}, {1, 0, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    latches = TtyLatches{};
    for (const Pass& p : c.passes) {
      _SYS_INFO_UPDATE_EE = p.request;
      _SYS_INFO_EE_BUSY = p.busy;
      // Only raised here, never lowered: the pass itself must take the remote request back to 0,
      // or a single request would save again in the next pass.
      if (p.remote) _ZQCommandUpdateEE = 1;
      ttytaskPass(latches);
      EXPECT_EQ(_ZQCommandUpdateEE, 0u);
    }
    EXPECT_EQ(log, std::vector<std::string>(c.saves, "save"));
  }
}

// The edge is used up even when the permissive is missing: in the second case granting it one pass
// later asserts nothing, yet the end of the request still restarts. A remote lock ends by its
// reset word, not by the request falling, and a reset without an asserted lock does nothing.
TEST_F(TtyTask, IoLockRequestsAssertOnceAndRestartAtTheirEnd) {
  struct Pass {
    std::int32_t lockIo, permissive;
    std::uint32_t requested, requestReset;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> lock = {"mirror 7710/1212", "assert"};
  struct Case {
    const char* name;
    std::vector<Pass> passes;
    std::uint32_t asserted;
  };
  const Case cases[] = {
      {"application lock", {{1, 1, 0, 0, lock}, {1, 1, 0, 0, {}}, {0, 1, 0, 0, {"restart"}}, {0, 1, 0, 0, {}}}, 1},
      {"application lock without the permissive", {{1, 0, 0, 0, {}}, {1, 1, 0, 0, {}}, {0, 0, 0, 0, {"restart"}}}, 0},
      {"remote lock while the application's holds", {{1, 1, 0, 0, lock}, {1, 1, 1, 0, {}}}, 1},
      {"remote lock and its end",
       {{0, 1, 1, 0, lock}, {0, 1, 0, 0, {}}, {0, 1, 0, 1, {"restart"}}, {0, 1, 0, 1, {}}},
       1},
      {"end of a remote lock that never came", {{0, 1, 0, 1, {}}}, 0},
      {"application lock while the remote one holds", {{0, 1, 1, 0, lock}, {1, 1, 1, 0, {}}, {0, 1, 1, 0, {"restart"}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    latches = TtyLatches{};
    IoLockAsserted = 0;
    for (std::size_t k = 0; k < c.passes.size(); ++k) {
      SCOPED_TRACE(k);
      const Pass& p = c.passes[k];
      // Cleared for each pass, so a call must come in exactly the pass that lists it; the latches
      // and IoLockAsserted carry over within a case.
      log.clear();
      _SYS_INFO_LOCK_IO = p.lockIo;
      _SYS_INFO_LOCK_PER = p.permissive;
      IoLockRequested = p.requested;
      IoLockRequestedReset = p.requestReset;
      ttytaskPass(latches);
      EXPECT_EQ(what(), p.calls);
    }
    EXPECT_EQ(IoLockAsserted, c.asserted);
  }
}

// The pass itself waits between the two calls, so one call to ttytaskPass covers both. Emulated
// time lets the 500 ms be compared exactly.
TEST_F(TtyTask, PartnerHearsOfTheLockHalfASecondBeforeItIsAsserted) {
  const std::int64_t start = nowMs();
  _SYS_INFO_LOCK_IO = 1;
  ttytaskPass(latches);
  EXPECT_EQ(log, (std::vector<std::string>{"mirror 7710/1212 @" + std::to_string(start),
                                           "assert @" + std::to_string(start + 500)}));
}

TEST_F(TtyTask, PlatformStopPermissiveFollowsTheApplication) {
  std::uint32_t word = 0xAA;
  // The symbol must be registered before ttytaskSetUp, which looks it up by name and keeps its
  // address.
  emu.addSymbol("ApplicationShutdownPermissive", &word);
  _SYS_INFO_PS1_FLT = _SYS_INFO_PS2_FLT = _SYS_INFO_FAN_FLT = 1;
  ttytaskSetUp();
  EXPECT_EQ(ApplicationSDPermissive, &word);
  EXPECT_EQ(_SYS_INFO_PS1_FLT + _SYS_INFO_PS2_FLT + _SYS_INFO_FAN_FLT, 0);
  struct Pass {
    std::int32_t permissive;
    std::uint32_t running;
    std::uint32_t word;
  };
  const Pass passes[] = {
      {0, 1, 0},  // the first pass passes the permissive on, whatever it is
      {0, 1, 0}, {1, 1, 1}, {0, 1, 0},
      {0, 0, 1},  // nothing runs: the platform may stop the module
      {1, 0, 1},
  };
  // Neither 0 nor 1, so the first row's expected 0 proves that the pass wrote the word even though
  // no permissive had changed.
  word = 0xAA;
  for (const Pass& p : passes) {
    _SYS_INFO_STOP_PER = p.permissive;
    ApplicationRunning = p.running;
    ttytaskPass(latches);
    EXPECT_EQ(word, p.word);
  }
  EXPECT_EQ(console, "");
}

TEST_F(TtyTask, WithoutThePlatformWordTheOtherStepsStillRun) {
  ttytaskSetUp();
  EXPECT_EQ(console, "Error finding Task Entry point for ApplicationShutdownPermissive\n");
  _SYS_INFO_UPDATE_EE = 1;
  // With a platform word this state would write 1 to it; here the pointer is still null and the
  // pass must get by without it.
  ApplicationRunning = 0;
  ttytaskPass(latches);
  EXPECT_EQ(log, std::vector<std::string>{"save"});
  EXPECT_EQ(ttyStatus, 6);
}

// The first pass takes the count from 2 straight to 0, so the second finds nothing to copy.
TEST_F(TtyTask, SeveralClockChangesGiveOneCopy) {
  I2C_ClockNeedsUpdated = 2;
  ttytaskPass(latches);
  ttytaskPass(latches);
  EXPECT_EQ(log, std::vector<std::string>{"rtc"});
  EXPECT_EQ(I2C_ClockNeedsUpdated, 0);
}

TEST_F(TtyTask, TaskWaitsForTheStartBarrierThenPassesEvery400Ms) {
  app_inited = QMOS_CreateSemaphore("app_inited", 0, 1);
  vx::TASK_ID id = QMOS_CreateProcess(ttytask, 8192, 40, "ttytask", 0);
  ASSERT_NE(id, 0);
  QMOS_SleepMillisec(1000);
  EXPECT_EQ(serialChecks, 0);
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  // Ends 10 ms short of 5200 ms after the barrier opens, with two passes done; the next 20 ms step
  // over that point and bring the third. This fits a 4000 ms start delay and a 400 ms wait before
  // each pass.
  QMOS_SleepMillisec(4000 + 3 * 400 - 10);
  EXPECT_EQ(serialChecks, 2);
  QMOS_SleepMillisec(20);
  EXPECT_EQ(serialChecks, 3);
  EXPECT_EQ(ttyStatus, 6);
  // The task goes before the semaphore it was started with, and the global handle returns to 0 so
  // that no later test finds a closed one.
  static_cast<void>(QMOS_KillProcess(id));
  QMOS_CloseSemaphore(app_inited);
  app_inited = 0;
}

}  // namespace
