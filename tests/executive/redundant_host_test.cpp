// A test host that plays the redundant platform: the start accepts the redundant board, creates the
// pair's links before the start barrier and pairs after it, sends the status record every tick, and
// the stop tears the links down. The partner never answers here, so the controller runs alone.
#include <algorithm>

#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "image/fpga.h"
#include "image/pairlink.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRedDiag.h"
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

// Alone without its run-alone permissive the primary stands by: running, watchdog armed, outputs
// held until the permissive comes.
TEST(RedundantHost, APrimaryAloneWithoutItsPermissiveStandsByWithItsOutputsLocked) {
  HostedPrimary host;
  host.hardware.setRoleOwner(0);
  host.hardware.setHealthy(1, false);  // the partner is not running
  host.attach();

  RedundantPlatformHost = 1;
  EXPECT_EQ(tRGStart(), 0u);
  EXPECT_EQ(VornDrRuningAlone, kStandbyMarker);
  EXPECT_EQ(IoLock, 1u);
  EXPECT_EQ(vx::fpga::peek(kFpgaWatchdog) & 1u, 1u);
  const std::vector<Report> reports = host.c.takeReports();
  EXPECT_NE(std::find(reports.begin(), reports.end(), state(3, "CPU disabled and waiting for run permissive!")),
            reports.end());
  _SYS_INFO_STOP_PER = 1;
  EXPECT_EQ(tRGEnd(), 0u);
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

  // Restarted in the same process, as the end of an I/O lock does, it stays out again and says so
  // again: the platform must not be left with the new run's "initializing".
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(tRGStart(), kStartStopRefused);
  const std::vector<Report> again = host.c.takeReports();
  const auto newRun = std::find(again.begin(), again.end(), state(8, "Application is initializing"));
  ASSERT_NE(newRun, again.end());
  EXPECT_NE(std::find(newRun, again.end(), state(18, "Application is NOT running")), again.end());
  EXPECT_EQ(CurrentAppState, 18u);
}

// Each run of the application checks its link to the partner from the start, as a freshly loaded
// module does, whatever the run before had found: a link that worked then does not shorten the new
// run's limit for a partner that is itself still starting, and a loss declared then is declared
// again (and reported) in the new run.
TEST(RedundantHost, EachRestartChecksTheLinkToThePartnerAfresh) {
  bool partnerSends = false, partnerGone = false;  // outlive the controller, whose stop lets the partner run
  HostedPrimary host;
  Controller& c = host.c;
  host.hardware.setRoleOwner(0);
  host.attach();
  RedundantPlatformHost = 1;
  _SYS_INFO_VORN_RUN_ALONE_P = 1;  // the partner never pairs: the primary runs alone, checking the link

  // The partner's status record: both healthy, the secondary's switches, not syscon.
  host.c.emu.spawn("partnerStatus", 30, [&] {
    std::vector<std::uint8_t> frame(kNetHeader + 120, 0);
    std::uint8_t* h = frame.data() + 20;
    std::uint8_t* r = frame.data() + kNetHeader;
    h[0] = 13;
    h[1] = 1;
    wrWord(h, 1, kHeaderConstant);
    wrWord(h, 2, ExchID_S[0]);
    wrWord(r, 0, kStatusTag);
    wrWord(r, 7, static_cast<std::uint32_t>(-1));
    wrWord(r, 11, 3);
    wrWord(r, 12, 2);
    wrWord(r, 13, 0x0002);
    for (std::uint32_t n = 1; !partnerGone; ++n) {
      if (partnerSends) {
        h[2] = static_cast<std::uint8_t>(n >> 8);
        h[3] = static_cast<std::uint8_t>(n);
        wrWord(r, 1, n);
        wrWord(r, 2, n);
        host.link.sendAsPartner(1, frame.data(), static_cast<int>(frame.size()));
      }
      vx::taskDelay(5);
    }
  });
  const Report lost = state(3, " ** DR units are not communicating! **");
  auto lossReported = [&] {
    const std::vector<Report> r = c.takeReports();
    return std::find(r.begin(), r.end(), lost) != r.end();
  };
  auto restart = [&] {
    _SYS_INFO_STOP_PER = 1;
    ASSERT_EQ(tRGEnd(), 0u);
    ASSERT_EQ(tRGStart(), 0u);
    ASSERT_EQ(VornDrRuningAlone, kRunAloneMarker);
  };

  ASSERT_EQ(tRGStart(), 0u);
  partnerSends = true;
  c.settle(1000);
  ASSERT_EQ(DRDiagStartGood, 1u) << "the checks passed whole";
  ASSERT_FALSE(lossReported());
  partnerSends = false;  // the partner restarts at the same moment

  restart();
  EXPECT_FALSE(lossReported()) << "a second into the new run: within its start's limit";
  c.settle(1500);
  EXPECT_TRUE(lossReported()) << "past the 200 checks of a pairing that never passed";
  std::uint32_t out[7];
  GetDiagnosticStatus(out);
  EXPECT_EQ(out[2], 1u);

  restart();
  GetDiagnosticStatus(out);
  EXPECT_EQ(out[2], 0u) << "the new run has not yet missed its partner";
  c.settle(1500);
  EXPECT_TRUE(lossReported()) << "declared and reported again";
  partnerGone = true;
}

}  // namespace
}  // namespace startstop
