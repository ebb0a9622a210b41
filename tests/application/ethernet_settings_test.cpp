// The Ethernet ports', the gateway's and the time client's settings: entered on their sheets,
// latched in the configuration window, raised as requests by the 80 ms group and served by the
// chassis supervisor's step against the image's settings services, with the application events
// and the read-backs that follow. The supervisor's step runs after every 80 ms pass here, as its
// 5 ms loop would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blocks/deviceblocks.h"
#include "data/varlookup.h"
#include "drivers/enetipsblock.h"
#include "executive/appreports.h"
#include "image/emulator.h"
#include "image/netif.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using Events = std::vector<std::pair<std::uint32_t, std::string>>;

const std::string kBlock = "CNFG_ENET1.ENET_IPS.";

struct EthernetSettings : ::testing::Test {
  vx::Emulator emu;
  std::unique_ptr<AppHarness> app;

  void SetUp() override {
    vx::net::resetNetworkSettings();
    ClearDeviceBlocks();
    ASSERT_EQ(RegisterDeviceBlock(DeviceType::ENET_IPS, {enetipsblock::step, enetipsblock::start, enetipsblock::stop}),
              DeviceRegistration::Done);
    app = std::make_unique<AppHarness>();
    TailEvent = HeadEvent;
  }
  void TearDown() override {
    ClearDeviceBlocks();
    vx::net::resetNetworkSettings();
  }

  // The network events sent since the last look.
  static Events events() {
    Events out;
    for (std::int32_t i = TailEvent; i != HeadEvent; i = (i + 1) % kAppEventRingSize)
      if (EventSharedMem[i].level >= 21 && EventSharedMem[i].level <= 26)
        out.emplace_back(EventSharedMem[i].level, EventSharedMem[i].text);
    TailEvent = HeadEvent;
    return out;
  }
  void passes(int n) {
    for (int k = 0; k < n; ++k) {
      runPasses(*app, kR80, 1);
      CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
    }
  }
  // Past the once-after-start application of ports 1 and 2, with the window shut.
  void settle() {
    passes(timerPasses(5.0f, 0.08f) + 15);
    holdConfigWindow(*app, false);
    events();
  }
  void confirm(int k) { serviceWrite(*app, "CNFG_ENET1", "QT_CONFIRM_IP.IN_" + std::to_string(k)); }
  std::int32_t octet(const std::string& field) { return app->getInt(kBlock + field); }
};

TEST_F(EthernetSettings, PortsOneAndTwoAreAppliedOnceAfterTheStart) {
  const int due = timerPasses(5.0f, 0.08f);
  int pass = 0;
  Events seen;
  while (seen.empty() && pass < 100) {
    passes(1);
    ++pass;
    seen = events();
  }
  // The delay shows once its count has reached 5 s: in the pass 63 x 0.08 = 5.04 s after the 80 ms
  // group's first.
  EXPECT_EQ(pass, due + 1);
  EXPECT_EQ(seen, (Events{{21, "1:192.168.20.100"}, {22, "1:255.255.255.0"}, {21, "2:192.168.30.100"},
                          {22, "2:255.255.255.0"}}));
  EXPECT_EQ(vx::net::portSettings(1).address, 0xC0A81464u);
  EXPECT_EQ(vx::net::portSettings(2).mask, 0xFFFFFF00u);
  EXPECT_EQ(vx::net::portSettings(0).addressSets, 0);
  // What the image now holds, read back: port 1's address, mask and broadcast.
  EXPECT_EQ(octet("IP3_ADDR_2"), 20);
  EXPECT_EQ(octet("MASK3_ADD_2"), 255);
  EXPECT_EQ(octet("BCAST_IP3_2"), 20);
  EXPECT_EQ(octet("BCAST_IP4_2"), 255);
  passes(80);
  EXPECT_TRUE(events().empty());
}

// Outside the configuration window a port or gateway confirm is not latched and applies nothing;
// the time client's confirm always applies, started or stopped by its enable.
TEST_F(EthernetSettings, ConfirmsOutsideTheWindowApplyOnlyTheTimeClient) {
  settle();
  app->setBool(kBlock + "SNTP_ENABLE", true);
  for (int k = 1; k <= 5; ++k) confirm(k);
  passes(20);
  EXPECT_EQ(events(), (Events{{24, "192.168.10.1"}, {25, "300"}}));
  EXPECT_EQ(vx::net::portSettings(0).addressSets, 0);
  EXPECT_EQ(vx::net::gatewaySets(), 0);
  EXPECT_TRUE(vx::net::sntp().active);
  EXPECT_EQ(app->getText(kBlock + "SNTP_ADDR"), "192.168.010.001");
  EXPECT_EQ(octet("SNTP_IP4_ADDR"), 1);
  EXPECT_EQ(octet("SNTP_RATE_RD"), 300);
  EXPECT_TRUE(app->getBool(kBlock + "SNTP_ENABLED"));

  app->setBool(kBlock + "SNTP_ENABLE", false);
  confirm(5);
  passes(20);
  EXPECT_EQ(events(), (Events{{26, ""}}));
  EXPECT_FALSE(app->getBool(kBlock + "SNTP_ENABLED"));

  // In the window the same confirms apply port 0 and the gateway, once each.
  holdConfigWindow(*app, true);
  confirm(1);
  confirm(4);
  confirm(4);
  passes(20);
  EXPECT_EQ(events(), (Events{{21, "0:192.168.10.100"}, {22, "0:255.255.0.0"}, {23, "172.16.0.1"}}));
  EXPECT_EQ(app->getText(kBlock + "GATEWAY_ADDR"), "172.016.000.001");
  // A read-back that writes nothing shows as failed, not as what an earlier read left.
  vx::net::failGatewayRead(true);
  confirm(4);
  passes(20);
  EXPECT_EQ(events(), (Events{{23, "172.16.0.1"}}));
  EXPECT_EQ(app->getText(kBlock + "GATEWAY_ADDR"), "---.---.---.---");
  EXPECT_EQ(octet("MASK2_ADD_1"), 255);
  EXPECT_EQ(octet("MASK3_ADD_1"), 0);
}

// Out-of-range entries (limits bypassed) are held to what the image takes.
TEST_F(EthernetSettings, EntriesOutOfRangeAreClampedWhenApplied) {
  settle();
  holdConfigWindow(*app, true);
  app->setInt("CNFG_ENET2.CONFIG_IP.IN_1", 300);
  app->setInt("CNFG_ENET2.CONFIG_IP.IN_4", -5);
  app->setInt(kBlock + "SNTP_RATE", 0);
  app->setBool(kBlock + "SNTP_ENABLE", true);
  passes(4);
  confirm(2);
  confirm(5);
  passes(20);
  EXPECT_EQ(events(), (Events{{21, "1:255.168.20.0"}, {22, "1:255.255.255.0"}, {24, "192.168.10.1"}, {25, "1"}}));
}

// The read-backs at the supervisor's start, with the image's faults: a hardware address shown in
// upper case pair by pair, or dashes when the call fails or the text is short; an address that
// cannot be read marks its octets and the broadcast, while the mask still shows.
TEST_F(EthernetSettings, ReadBacksShowTheImageOrMarkWhatFailed) {
  vx::net::setHardwareAddressText(0, "0a1b2c3d4e5f");
  vx::net::setHardwareAddressText(1, "0a1b2c3d4e5");
  vx::net::setHardwareAddressText(2, std::nullopt);
  vx::net::setGatewayReadText("not an address");
  vx::QMMaskSet(1, "255.255.255.0");
  vx::net::failAddressRead(1, true);
  passes(1);
  CNFG_ENET1_ENET_IPS_3217_FreeRunTaskInit();
  EXPECT_EQ(app->getText(kBlock + "MAC_ADDR_1"), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(app->getText(kBlock + "MAC_ADDR_2"), "--:--:--:--:--:--");
  EXPECT_EQ(app->getText(kBlock + "MAC_ADDR_3"), "--:--:--:--:--:--");
  EXPECT_EQ(app->getText(kBlock + "GATEWAY_ADDR"), "---.---.---.---");
  EXPECT_EQ(octet("GATEWAY_IP1_ADDR"), 256);
  EXPECT_EQ(octet("IP1_ADDR_2"), 256);
  EXPECT_EQ(octet("BCAST_IP4_2"), 256);
  EXPECT_EQ(octet("MASK1_ADD_2"), 255);
  EXPECT_TRUE(events().empty());

  vx::net::setSntpError(true);
  passes(1);
  EXPECT_TRUE(app->getBool(kBlock + "SNTP_FAULT"));
}

// A request raised while the supervisor is still applying the previous one of its kind is served
// on its next step, not cleared with the one in hand.
TEST_F(EthernetSettings, ARequestRaisedWhileServingIsNotLost) {
  settle();
  const int before = vx::net::portSettings(1).addressSets;
  app->setBool("CNFG_ENET2.OR.IN_1", true);
  runPasses(*app, kR80, 1);
  vx::net::runDuringNextAddressSet([this] {
    // A new pulse of port 1 from the 80 ms group while the image applies the first.
    app->setBool("CNFG_ENET2.OR.IN_1", false);
    for (int k = 0; k < 20; ++k) app->runPiece(kR80, 19);
    app->setBool("CNFG_ENET2.OR.IN_1", true);
    app->runPiece(kR80, 19);
  });
  CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
  EXPECT_EQ(vx::net::portSettings(1).addressSets, before + 1);
  CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
  EXPECT_EQ(vx::net::portSettings(1).addressSets, before + 2);
  EXPECT_EQ(vx::net::portSettings(1).maskSets, before + 2);
}

// The lengths of the settings lists, as the generated tables hold them.
TEST(EthernetSettingsTables, ListLengths) {
  const std::pair<std::string, int> lists[] = {{"CNFG_ENET1.CONFIG_IP.LIST_", 12}, {"CNFG_ENET2.CONFIG_IP.LIST_", 12},
                                               {"CNFG_ENET3.CONFIG_IP.LIST_", 12}, {"CNFG_ENET1.CONFIRM_IP.LIST_", 4},
                                               {"CNFG_ENET1.QT_CONFIRM_IP.OUT_", 5}};
  for (const auto& [stem, length] : lists) {
    char type = 0;
    void* address = nullptr;
    EXPECT_EQ(get_dbug_address((stem + std::to_string(length)).c_str(), &type, 0, &address, nullptr), kLookupFound)
        << stem;
    EXPECT_NE(get_dbug_address((stem + std::to_string(length + 1)).c_str(), &type, 0, &address, nullptr),
              kLookupFound)
        << stem;
  }
}

}  // namespace
