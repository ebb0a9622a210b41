// The platform's system-information words on the controller's own application: the master clock,
// running in virtual time over the generated pieces, fills sheet _MASTER every tick, and the
// sheets that read it (the network-simulation flag, the save pulse) see what it wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/iolock.h"
#include "drivers/VornHwDepend.h"
#include "executive/layerhooks.h"
#include "executive/taskstats.h"
#include "tests/executive/clock_rig.h"

namespace {

std::string info(const char* field) { return std::string("_MASTER._SYS_INFO.") + field; }

// The time the 10 and 20 ms groups work in each frame, as the groups of a loaded controller do.
std::int64_t busyNs = 0;
std::int32_t workInTheFrame() {
  if (busyNs > 0) vx::Emulator::instance()->consume(busyNs);
  return 0;
}

struct SystemInformation : ::testing::Test {
  ClockRig rig;
  int tick = 0;

  void SetUp() override {
    busyNs = 0;
    ASSERT_TRUE(InstallLayerHook(LayerStage::PassEnd10, workInTheFrame));
    ASSERT_TRUE(InstallLayerHook(LayerStage::PassEnd20, workInTheFrame));
    rig.start();
    tick = static_cast<int>(rig.emu.nowNs() / (5 * kRigMs));  // the start takes time of its own
  }
  void TearDown() override { busyNs = 0; }
  void ticks(int n) {
    tick += n;
    rig.toTick(tick);
  }
  bool flag(const char* field) { return rig.store.getBool(info(field)); }
  std::int32_t word(const char* field) { return rig.store.getInt(info(field)); }
};

// Each tick copies the platform's words in and the alarm reset out, and writes the two constants;
// the application's own fault flag is nobody's to write.
TEST_F(SystemInformation, EachTickExchangesTheWordsWithThePlatform) {
  ticks(1);
  EXPECT_TRUE(flag("TUNELOG_ON"));
  EXPECT_FALSE(flag("A_STEP_EN"));
  EXPECT_FALSE(flag("C_PWD"));

  struct In {
    std::int32_t* platform;
    const char* field;
  };
  const In ins[] = {{&_SYS_INFO_FAULT, "SYS_FLT"}, {&_SYS_INFO_S_PWD, "S_PWD"}, {&_SYS_INFO_EE_BUSY, "EE_BUSY"},
                    {&_SYS_INFO_ALARM, "SYS_ALM"}};
  for (const In& in : ins) {
    *in.platform = 1;
    ticks(1);
    EXPECT_TRUE(flag(in.field)) << in.field;
    *in.platform = 0;
    ticks(1);
    EXPECT_FALSE(flag(in.field)) << in.field;
  }
  EXPECT_FALSE(flag("FAULT")) << "the platform's fault goes to SYS_FLT alone";

  // The I/O lock as the drivers assert and release it.
  QMIO_AssertIOLock();
  ticks(1);
  EXPECT_TRUE(flag("C_PWD"));
  QMIO_UnAssertIOLock();
  ticks(1);
  EXPECT_FALSE(flag("C_PWD"));

  rig.store.setBool(info("ALM_RST"), true);
  ticks(1);
  EXPECT_EQ(_SYS_INFO_ALM_RST, 1);
  rig.store.setBool(info("ALM_RST"), false);
  ticks(1);
  EXPECT_EQ(_SYS_INFO_ALM_RST, 0);
  // A forced constant is written again in the next tick.
  rig.store.setBool(info("TUNELOG_ON"), false);
  rig.store.setBool(info("A_STEP_EN"), true);
  ticks(1);
  EXPECT_TRUE(flag("TUNELOG_ON"));
  EXPECT_FALSE(flag("A_STEP_EN"));
}

// The loads of a load interval: the total is the sum of the groups', and while it is 0 the main
// sheet takes the controller for a network simulation.
TEST_F(SystemInformation, TheTotalLoadIsTheSumOfTheGroupsLoads) {
  ticks(2 * 402 + 32);  // a whole interval with no work measured, and a 160 ms pass after it
  EXPECT_EQ(word("M_TOT_LOAD"), 0);
  EXPECT_TRUE(rig.store.getBool("MASTER.NETSIM.EQ"));

  busyNs = 2 * kRigMs;  // 2 ms of every 10 ms and of every 20 ms frame
  ticks(2 * 402 + 32);
  const std::int32_t groups = word("RG10_LOAD") + word("RG20_LOAD") + word("RG40_LOAD") + word("RG80_LOAD") +
                              word("RG160_LOAD") + word("RG5_LOAD");
  EXPECT_NEAR(word("RG10_LOAD"), 20, 1);
  EXPECT_NEAR(word("RG20_LOAD"), 10, 1);
  EXPECT_EQ(word("M_TOT_LOAD"), groups);
  EXPECT_EQ(word("SYS_LOAD"), 0);
  EXPECT_EQ(word("RG1_LOAD"), 0);
  EXPECT_EQ(word("M_TOT_LOAD_C2"), 0);
  EXPECT_FALSE(rig.store.getBool("MASTER.NETSIM.EQ"));

  // The idle time of the next interval: the idle task's share of it less the load.
  const std::int32_t total = word("M_TOT_LOAD");
  bool ended = false;
  for (int n = 0; n < 402 && !ended; ++n) {
    FR_LooperCount = 402;  // the idle task had every tick of the interval
    ticks(1);
    ended = FR_LooperCount == 0;
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(word("IDLE_TIME"), 100 - total);
}

// The idle task itself, counting the ticks nothing else wanted: on an idle controller the idle time
// is published and near 100.
TEST_F(SystemInformation, TheIdleTaskGivesTheIdleTimeOfAnIdleController) {
  const vx::TASK_ID idle = QMOS_CreateProcess(FRTimeTask, 4096, 251, "FRTimeTask", 0);
  ASSERT_NE(idle, 0);
  ticks(1);  // at its start barrier
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  ticks(3 * 402);  // a whole load interval of counting, at least
  EXPECT_GE(word("IDLE_TIME"), 95);
  EXPECT_LE(word("IDLE_TIME"), 100);
  vx::taskDelete(idle);
}

// However long a save keeps the platform busy, the main sheet gives one pulse of its own length.
TEST_F(SystemInformation, ASaveStartsOneSavePulse) {
  ticks(40);
  EXPECT_FALSE(rig.store.getBool("MASTER.EE_BUSY.B_NAME"));
  _SYS_INFO_EE_BUSY = 1;
  ticks(8);  // two 40 ms frames
  EXPECT_TRUE(flag("EE_BUSY"));
  EXPECT_TRUE(rig.store.getBool("MASTER.EE_BUSY.B_NAME"));
  _SYS_INFO_EE_BUSY = 0;
  ticks(300);  // 1.5 s
  EXPECT_TRUE(rig.store.getBool("MASTER.EE_BUSY.B_NAME"));
  ticks(200);  // 2.5 s from the save's start
  EXPECT_FALSE(rig.store.getBool("MASTER.EE_BUSY.B_NAME"));
}

}  // namespace
