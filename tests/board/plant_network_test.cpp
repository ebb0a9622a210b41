// The controller with its peer-unit links on a plant network of its own: a peer that takes the
// connection and never answers, and an address that nothing answers. The rate groups keep their
// schedule, each link fails by the controller's own time-outs, and nothing reaches the host's
// network.
#include <cstdint>

#include "data/varlookup.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "image/sockets.h"
#include "modbus/ModbusTypes.h"
#include "sim/modbus/tcppeer.h"
#include "tests/executive/startstop_fixture.h"
#include "tests/support/host_sockets.h"

namespace {

std::int32_t word(const char* name) {
  char type = 0;
  void* address = nullptr;
  EXPECT_EQ(get_dbug_address(name, &type, 0, &address, nullptr), kLookupFound) << name;
  return address != nullptr ? *static_cast<std::int32_t*>(address) : -1;
}

constexpr std::uint32_t kTovrexAddress = 0xC0A80114;  // 192.168.1.20, as the Tovrex link is set up

// A Tovrex unit that takes connections and never answers, serving from a task until it goes.
struct SilentTovrex {
  ModbusTcpPeer unit{50000, 135};
  vx::SEM_ID done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  explicit SilentTovrex(vx::Emulator& emu) {
    unit.setMode(ModbusTcpPeer::Mode::Silent);
    emu.spawn("tovrex", 60, [this] {
      unit.run();
      vx::semGive(done);
    });
  }
  ~SilentTovrex() {
    unit.stop();
    vx::semTake(done, vx::WAIT_FOREVER);
  }
};

// The Tovrex link's poll begins 2 s after the start barrier; its entry reads 135 registers in two
// requests, each with a 2 s reply time-out; the link block fails the link once its poll count has
// stood for twice the time-out, counted at half rate: 8 s.
TEST(PlantNetwork, ALinkToAPeerThatNeverAnswersFailsByTheControllersTimeOutsAndTimeRunsOn) {
  struct Case {
    const char* what;
    bool mapped;
    // From the port's first "connected" (mapped) or "connecting" (silent address) to the fault.
    double faultAfter, within;
    int portReadyTimes;  // how often the port comes to that state before the fault
  } cases[] = {
      // Both requests of the entry time out, one after the other, each on a connection of its own:
      // the second connects after the first's time-out, one connect pause (100 ms) later.
      {"peer that takes the connection and never answers", true, 4.1, 0.1, 2},
      // The poll never gets past the connect attempts (202, 100 ms apart): the stall limit ends it,
      // 8 s from the poll's start, which the socket follows after the link's 200 ms pause.
      {"address that nothing answers", false, 7.8, 0.1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The board rigs of the tests that follow install only the hooks they run with, as when alone.
    struct LeaveNoHooks {
      ~LeaveNoHooks() { ClearLayerHooks(); }
    } leaveNoHooks;
    startstop::Controller controller;
    SilentTovrex peer(controller.emu);
    if (c.mapped) vx::mapPeer({kTovrexAddress, 502}, {0x7F000001, peer.unit.port()});
    ASSERT_EQ(tRGStart(), 0u);
    const std::int64_t start = controller.emu.nowNs();
    const std::uint32_t framesAtStart = TaskCounter_R10;
    const std::int32_t portReady = c.mapped ? kPortClientConnected : kPortClientSocket;
    double portAt = -1, faultAt = -1;
    std::int32_t portBefore = -1;
    int portReadyTimes = 0;
    for (int tick = 1; tick <= 12'000; ++tick) {  // 60 s, a look each clock tick
      QMOS_SleepMillisec(5);
      const double t = static_cast<double>(controller.emu.nowNs() - start) * 1e-9;
      const std::int32_t port = word("IFACE_TVRX.TCP_P.P_STATUS");
      if (portAt < 0 && port == portReady) portAt = t;
      if (faultAt < 0 && port == portReady && portBefore != portReady) ++portReadyTimes;
      portBefore = port;
      if (faultAt < 0 && word("IFACE_TVRX.TCP_LINK.L_ERR_1_1") != 0) faultAt = t;
    }
    EXPECT_NEAR(static_cast<double>(TaskCounter_R10 - framesAtStart), 6000.0, 1.0);
    ASSERT_GE(portAt, 0.0);
    ASSERT_GE(faultAt, portAt);
    EXPECT_NEAR(faultAt - portAt, c.faultAfter + c.within / 2, c.within / 2);
    EXPECT_EQ(portReadyTimes, c.portReadyTimes);
    EXPECT_EQ(word("IFACE_TVRX.TCP_LINK.L_ERR_1_1"), 1);
    EXPECT_EQ(peer.unit.connections() > 0, c.mapped);
    EXPECT_EQ(peer.unit.requests().empty(), !c.mapped);
    EXPECT_EQ(hostsockets::beyondLoopback(), std::vector<std::string>{});
  }
}

}  // namespace
