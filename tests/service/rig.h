// The service protocol running in an emulated controller (virtual time) over the application linked
// (the small one of tests/service_app for the protocol's own tests), and service tools inside the
// same emulator that talk to it over TCP.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/loopback.h"

#include "data/appcode.h"
#include "data/iolock.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "executive/startplan.h"
#include "executive/runwords.h"
#include "executive/ttytask.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/qmosproc.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/ZqTcp.h"
#include "service/servicelayer.h"
#include "service/tmp_service_needs.h"
#include "data/eefile.h"
#include "tools/svc/client.h"
#include "tests/support/tempname.h"

namespace rig {

// A tool's connection from a task of the emulator: its waits give the CPU up.
class VxLink : public svc::Link {
 public:
  // receiveBuffer: the socket's receive buffer in bytes, set before the connect so that the window
  // the controller sees is small from the start; sendBuffer: its send buffer (0: the host's default).
  explicit VxLink(int port, int receiveBuffer = 0, int sendBuffer = 0) {
    s_ = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    if (receiveBuffer > 0) vx::setsockopt(s_, vx::kSolSocket, vx::kSoRcvBuf, &receiveBuffer, sizeof receiveBuffer);
    if (sendBuffer > 0) vx::setsockopt(s_, vx::kSolSocket, vx::kSoSndBuf, &sendBuffer, sizeof sendBuffer);
    sockaddr_in a = loopback(port);
    ok_ = s_ >= 0 && vx::connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == vx::OK;
    // Each message leaves at once: the controller's passes run in virtual time, which does not
    // wait for a delayed acknowledgement.
    const int on = 1;
    vx::setsockopt(s_, vx::kIpProtoTcp, vx::kTcpNoDelay, &on, sizeof on);
    const timeval limit{60, 0};  // kernel time: far beyond any idle limit of the controller
    vx::setsockopt(s_, vx::kSolSocket, vx::kSoRcvTimeo, &limit, sizeof limit);
  }
  ~VxLink() override {
    if (s_ >= 0) vx::sockClose(s_);
  }
  bool ok() const { return ok_; }
  bool send(const std::uint8_t* data, std::size_t length) override {
    return vx::send(s_, data, static_cast<int>(length), 0) == static_cast<int>(length);
  }
  bool receive(std::uint8_t* data, std::size_t length) override {
    while (length > 0) {
      const int n = vx::recv(s_, data, static_cast<int>(length), 0);
      if (n <= 0) return false;
      data += n;
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // Raw bytes, for framing tests.
  bool sendBytes(const std::vector<std::uint8_t>& b) { return send(b.data(), b.size()); }
  std::vector<std::uint8_t> receiveBytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    if (!receive(b.data(), n)) b.clear();
    return b;
  }
  // Bytes the controller has sent that wait unread.
  int waiting() {
    int n = 0;
    vx::sockIoctl(s_, vx::kFionRead, reinterpret_cast<std::intptr_t>(&n));
    return n;
  }
  // True when the controller closed (or reset) the connection.
  bool closedByPeer() {
    std::uint8_t b;
    return vx::recv(s_, &b, 1, 0) <= 0;
  }

 private:
  int s_ = -1;
  bool ok_ = false;
};

// A tool: its connection and the client on it, connected.
struct Tool {
  explicit Tool(int port) : link(port), client(link) {}
  VxLink link;
  svc::Client client;
};

inline vx::EmulatorConfig config(double pacing = 0.0) {
  vx::EmulatorConfig cfg;
  cfg.pacing = pacing;
  cfg.appDir = support::ownTempPath("service_app");
  cfg.portMap = {{502, 0}, {666, 0}, {5005, 0}};  // Modbus TCP, the service port and the simulator link's
  return cfg;
}

class Controller {
 public:
  // pacing: 1.0 when a tool outside the process talks to the controller.
  // prepare: what the platform offers before the application starts (optional functions, further
  // folders the host has); the host parts of the start plan it adds (kHostBoard).
  // token: the boolean whose writes take and release the change token ("": the one the start names,
  // if the tables have it).
  // awaitListener: the constructor waits out the second after the start barrier at the end of
  // which the service listener comes up (a host whose own ticks let time pass need not).
  explicit Controller(double pacing = 0.0, const std::function<void(vx::Emulator&)>& prepare = {},
                      const std::string& token = "SVC.TOKEN.IN", std::uint32_t hostParts = 0,
                      bool awaitListener = true)
      : emu(config(pacing)), app(AppHarness::NotStarted{}) {
    // The host: the platform with the service protocol and no board, plus what `prepare` adds.
    ClearLayerHooks();
    InstallIoHooks({});
    InstallServiceLayer();
    if (prepare) prepare(emu);
    emu.setConsole([this](std::string_view text) { console += text; });
    _SYS_INFO_A_STEP_PER = 0;
    IoLockRequested = 0;
    _ZQCommandUpdateEE = 0;
    std::strcpy(ee_ConfigID, "Dflt Config ID");
    std::strcpy(ee_ControlID, "Dflt Control ID");
    // The platform's 5 ms tick, by which connections are timed.
    sysclock_ticks = 0;
    clock_ = emu.spawn("tick", 5, [] {
      for (;;) {
        QMOS_SleepMillisec(5);
        ++sysclock_ticks;
      }
    });
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    app.start(kHostPlatform | hostParts);
    AllRgExecutedwMMM = 1;
    if (!token.empty()) ChangeTokenHandle = handle(token);
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    // The listener starts a second after the start barrier.
    if (awaitListener) QMOS_SleepMillisec(1100);
  }
  ~Controller() {
    RunLayerHooks(LayerStage::StopComms);
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    AllRgExecutedwMMM = 0;
    vx::taskDelete(clock_);
  }

  // The host port behind the controller's port 666.
  int port() const { return boundPort(listenerSocket); }

  // A connected tool.
  std::unique_ptr<Tool> tool() {
    auto t = std::make_unique<Tool>(port());
    EXPECT_TRUE(t->link.ok());
    EXPECT_TRUE(t->client.connect());
    return t;
  }

  // The handle of a service-table entry (its first, writable one where it has two).
  static std::uint32_t handle(const std::string& name) {
    for (std::int32_t i = 0; i < numHmiData - 1; ++i) {
      if (name == HmiDataName[i]) {
        const HmiDataVal& e = HmiDataVals[i];
        return static_cast<std::uint32_t>(e.serviceFlags) << 29 | static_cast<std::uint32_t>(e.serviceType) << 24 |
               0xFu << 20 | static_cast<std::uint32_t>(i);
      }
    }
    ADD_FAILURE() << "no service entry " << name;
    return 0;
  }

  vx::Emulator emu;
  AppHarness app;
  std::string console;

 private:
  vx::TASK_ID clock_ = 0;
};

}  // namespace rig
