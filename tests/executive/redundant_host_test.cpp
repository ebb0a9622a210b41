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

// The primary of a pair (latched switches 1 on hardware without the simplex answer) on this test
// host, with an in-process partner whose side of the pair hardware the test sets.
struct HostedPrimary {
  static Board board() {
    Board b;
    b.dualRedundantAnswer = 0;
    b.latchedDipSwitches = 1;
    return b;
  }
  HostedPrimary() : c(board()) { vx::board::reset(); }
  ~HostedPrimary() {
    vx::pair::detach();
    vx::fpga::setWriteObserver(nullptr);
    RedundantPlatformHost = 0;
    RedundantCpusExpected = 0;
    _SYS_INFO_VORN_RUN_ALONE_P = 0;
    VornDrRuningAlone = 0;
  }
  void attach() { vx::pair::attach(&link, &hardware, 0); }
  Controller c;
  vx::pair::InProcessPairLink link;
  vx::pair::InProcessPairHardware hardware{1, 2};
};

TEST(RedundantHost, AloneWithItsPermissiveThePrimaryRunsAndSendsItsStatusEveryTick) {
  HostedPrimary host;
  Controller& c = host.c;
  vx::pair::InProcessPairLink& link = host.link;
  host.hardware.setRoleOwner(0);
  host.hardware.setHealthy(1, false);  // the partner is not running
  host.attach();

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
  EXPECT_EQ(RedundantCpusExpected, 1u) << "the switches name a slot of a pair";

  link.log.clear();
  c.settle(100);
  const auto status = std::count_if(link.log.begin(), link.log.end(), [](const vx::pair::LoggedFrame& f) {
    return f.fromUnit == 0 && f.exchangeId == 0xA0 && f.length == 172 && f.group == 2;
  });
  EXPECT_EQ(status, 20) << "one 172-byte status frame every 5 ms tick";

  // Word 8 of the status record marks the tick before each 160 ms release: one in every 32.
  link.toPartner.clear();
  c.settle(640);
  std::vector<std::size_t> majorTicks;
  std::size_t records = 0;
  for (const auto& wire : link.toPartner) {
    const std::uint8_t* h = wire.data() + vx::pair::kEthernetHeader;
    if (wire.size() != 46 + 120 || h[11] != 0xA0) continue;
    if (wire[46 + 35] == 1) majorTicks.push_back(records);
    ++records;
  }
  EXPECT_EQ(records, 128u);
  ASSERT_EQ(majorTicks.size(), 4u);
  for (std::size_t k = 1; k < majorTicks.size(); ++k) EXPECT_EQ(majorTicks[k] - majorTicks[k - 1], 32u);

  _SYS_INFO_STOP_PER = 1;
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(vx::taskNameToId("VornNWMasterConsumer0"), vx::ERROR) << "the links are torn down";
}

// A controller that takes itself out of service while pairing stays out, its run-alone permissive
// notwithstanding: here the partner holds the role and never answers.
TEST(RedundantHost, APrimaryTheHardwareDoesNotMakeSysconStaysOutOfService) {
  HostedPrimary host;
  host.hardware.setRoleOwner(1);
  host.attach();

  RedundantPlatformHost = 1;
  _SYS_INFO_VORN_RUN_ALONE_P = 1;
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  EXPECT_EQ(ApplicationRunning, 0u);
  EXPECT_EQ(VmeMasterController, 0u);
  EXPECT_EQ(CurrentAppState, 18u);
  EXPECT_EQ(IoLock, 1u) << "outputs stay locked";
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F070u), 2) << "out of service";
  const std::vector<Report> reports = host.c.takeReports();
  EXPECT_NE(std::find(reports.begin(), reports.end(), state(18, "Application is NOT running")), reports.end());
  EXPECT_EQ(std::count(reports.begin(), reports.end(), state(9, "Application is running")), 0);
  EXPECT_EQ(CurrentAppState, 18u);
  EXPECT_EQ(ApplicationRunning, 0u);
}

}  // namespace
}  // namespace startstop
