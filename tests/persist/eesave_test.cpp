// The runtime's save entry point under the executive's lock and busy word, and the housekeeping
// task's save requests that drive it.
#include "executive/appmain.h"
#include "executive/eesave.h"
#include "executive/masterclock.h"
#include "executive/ttytask.h"
#include "executive/ttytask.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "tests/executive/startstop_fixture.h"
#include "tests/persist/persist_rig.h"

namespace {

using namespace persist_rig;

struct EeSave : Rig {
  void SetUp() override {
    Rig::SetUp();
    update_ee_Mutex = QMOS_CreateSemaphore("update_ee_mutex", 1, 1);
    _SYS_INFO_EE_BUSY = 0;
    init_eeram();
  }
  ~EeSave() override {
    QMOS_CloseSemaphore(update_ee_Mutex);
    update_ee_Mutex = 0;
  }
  float savedFlow() {
    const std::string bytes = eeBytes();
    const std::size_t at = std::string("EE Tunables Save File (Binary Format)\n").size() +
                           std::string("Application \"PERSIST\" CODER-generated ").size() + std::strlen(_uvMOEDATE) + 1 +
                           28 + 16 + 24;
    return be::getWord<float>(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
  }
};

TEST_F(EeSave, ASaveHoldsTheLockAndTheBusyWordUntilItHasSettled) {
  static std::int32_t busySeen, lockSeen;
  busySeen = lockSeen = -1;
  emu.spawn("watcher", 50, [] {
    QMOS_SleepMillisec(150);  // within the save's closing pause
    busySeen = _SYS_INFO_EE_BUSY;
    lockSeen = QMOS_SemaphoreCount(update_ee_Mutex);
  });
  app.setReal("PLANT.FLOW.IN", 9.0f);
  update_ee();
  EXPECT_EQ(busySeen, 1);
  EXPECT_EQ(lockSeen, 0);
  EXPECT_EQ(_SYS_INFO_EE_BUSY, 0);
  EXPECT_EQ(QMOS_SemaphoreCount(update_ee_Mutex), 1);
  EXPECT_EQ(savedFlow(), 9.0f);
}

TEST_F(EeSave, TheHousekeepingTasksRequestsSaveTheTunables) {
  ttyTaskCalls = kTtyTaskDefaultCalls;
  ttyTaskCalls.checkSerialSettings = [] {};
  TtyLatches latches;
  app.setReal("PLANT.FLOW.IN", 11.0f);
  _SYS_INFO_UPDATE_EE = 1;
  ttytaskPass(latches);
  EXPECT_EQ(savedFlow(), 11.0f);

  app.setReal("PLANT.FLOW.IN", 12.0f);
  _ZQCommandUpdateEE = 1;
  ttytaskPass(latches);
  EXPECT_EQ(_ZQCommandUpdateEE, 0u);
  EXPECT_EQ(savedFlow(), 12.0f);
  _SYS_INFO_UPDATE_EE = 0;
  ttyTaskCalls = kTtyTaskDefaultCalls;
}

// The whole road: a save is asked for while the controller runs (as the service protocol asks),
// and the next start finds the tuned value.
TEST(EeSaveController, ATunedValueSurvivesAStopAndAStart) {
  startstop::Controller c;
  AppHarness app;
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(app.getReal("PLANT.FLOW.IN"), 2.5f);
  app.setReal("PLANT.FLOW.IN", 8.0f);
  _ZQCommandUpdateEE = 1;
  c.settle(6000);  // the housekeeping task starts 4 s after the barrier and passes every 400 ms
  EXPECT_EQ(_ZQCommandUpdateEE, 0u);
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);

  app.reset();
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(app.getReal("PLANT.FLOW.IN"), 8.0f);
  EXPECT_EQ(new_application_flag, 0);
}

// Words kept in the file without names: what the file holds for them at a start is what the lag's
// coefficient and the UDP device's peer address are made from.
TEST(EeSaveController, StoredConstantsFromTheFileReachTheLagAndThePeerAtTheNextStart) {
  startstop::Controller c;
  AppHarness app;
  ASSERT_EQ(tRGStart(), 0u);
  const float dt = 0.02f;
  float* tau = &smoothTau();
  EXPECT_FLOAT_EQ(tau[1], dt / (2.0f * 0.25f + dt)) << "the lag keeps its coefficient in the word after its time constant";
  EXPECT_EQ(RodeEthPortIP[4], 0xC0A80005u);  // 192.168.0.5
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);

  // Set in the file while the controller is stopped, as an installation keeps them.
  const std::filesystem::path ee = std::filesystem::path(c.emu.config().appDir) / (std::string(uvAppName) + ".ee");
  std::string bytes = disk_fixture::hostRead(ee);
  const long tauAt = support::eeFieldOffset(tau), octetAt = support::eeFieldOffset(&peerOctet(0));
  ASSERT_GT(tauAt, 0);
  ASSERT_GT(octetAt, 0);
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(tauAt), 4), beReal(0.25f));
  bytes.replace(static_cast<std::size_t>(tauAt), 4, beReal(1.49f));
  bytes.replace(static_cast<std::size_t>(octetAt), 4, beWord(10));
  disk_fixture::hostWrite(ee, bytes);

  app.reset();
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(new_application_flag, 0);
  EXPECT_EQ(tau[0], 1.49f);
  EXPECT_FLOAT_EQ(tau[1], dt / (2.0f * 1.49f + dt));
  EXPECT_EQ(RodeEthPortIP[4], 0x0AA80005u);  // 10.168.0.5
}

}  // namespace
