// A test host that plays the redundant platform: the start accepts the redundant board, creates the
// pair's links before the start barrier and pairs after it, sends the status record every tick, and
// the stop tears the links down. The partner never answers here, so the controller runs alone.
#include <algorithm>

#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "image/fpga.h"
#include "image/pairlink.h"
#include "redundancy/VornRed_init.h"
#include "tests/executive/startstop_fixture.h"

namespace startstop {
namespace {

TEST(RedundantHost, AloneWithItsPermissiveThePrimaryRunsAndSendsItsStatusEveryTick) {
  Board board;
  board.dualRedundantAnswer = 0;
  board.latchedDipSwitches = 1;  // redundant hardware, primary
  Controller c(board);
  vx::board::reset();
  struct Detach {
    ~Detach() {
      vx::pair::detach();
      vx::fpga::setWriteObserver(nullptr);
      RedundantPlatformHost = 0;
      _SYS_INFO_VORN_RUN_ALONE_P = 0;
    }
  } detach;
  vx::pair::InProcessPairLink link;
  vx::pair::InProcessPairHardware hardware(1, 2);
  hardware.setRoleOwner(0);
  hardware.setHealthy(1, false);  // the partner is not running
  vx::pair::attach(&link, &hardware, 0);

  // The specified start refuses the board.
  ASSERT_EQ(tRGStart(), kStartStopRefused);
  EXPECT_EQ(ApplicationRunning, 0u);
  _SYS_INFO_STOP_PER = 1;
  static_cast<void>(tRGEnd());

  RedundantPlatformHost = 1;
  _SYS_INFO_VORN_RUN_ALONE_P = 1;
  ASSERT_EQ(tRGStart(), 0u);
  EXPECT_EQ(ApplicationRunning, 1u);
  EXPECT_EQ(VmeMasterController, 1u);
  EXPECT_EQ(VornDrRuningAlone, 0x414C4F4Eu) << "the run-alone marker";

  link.log.clear();
  c.settle(100);
  const auto status = std::count_if(link.log.begin(), link.log.end(), [](const vx::pair::LoggedFrame& f) {
    return f.fromUnit == 0 && f.exchangeId == 0xA0 && f.length == 172 && f.group == 2;
  });
  EXPECT_EQ(status, 20) << "one 172-byte status frame every 5 ms tick";

  _SYS_INFO_STOP_PER = 1;
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(vx::taskNameToId("VornNWMasterConsumer0"), vx::ERROR) << "the links are torn down";
}

}  // namespace
}  // namespace startstop
