// A controller with its device table, Modbus slave ports and the Modbus TCP server, for tests
// that talk to the ports from outside as a plant's master would.
#pragma once
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "executive/appmain.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "modbus/MODBUS.h"
#include "modbus/scan_tcp.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "platform/ttydevice.h"
#include "tests/modbus/tcp_ports.h"
#include "tests/support/loopback.h"

// Ports of the rig: instance 2 on the serial port, 3 and 4 on TCP devices 2 and 5, 5 on UDP
// device 7. The TCP ports' device and address variables lie in mr_i, where the server finds them.
struct SlaveRig : ::testing::Test {
  vx::Emulator* emu = nullptr;
  std::uint32_t coils[32] = {};
  std::uint32_t discretes[64] = {};
  std::uint16_t inputs[16] = {};
  std::uint16_t holding[8] = {};
  std::int32_t serialPort = 1, serialAddress = 2, serialMode = 2;
  std::int32_t udpPort = 7, udpAddress = 5;
  float tcpTimeout = 5.0f;
  BoolWord coilEnable = 1, regEnable = 1;
  struct Counters {
    std::int32_t errors = 0, served = 0, code = 0;
  } counters[6];
  std::int32_t portStatus[ndevs] = {}, portFault[ndevs] = {};
  vx::TASK_ID server = 0;

  vx::EmulatorConfig config(double pacing) {
    vx::EmulatorConfig c;
    c.pacing = pacing;
    c.portMap = {{502, 0}, {5001, 0}, {5002, 0}, {5005, 0}};
    return c;
  }
  void boot(double pacing) {
    emu = new vx::Emulator(config(pacing));
    QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
    QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
    for (int d = 1; d < ndevs; ++d) static_cast<void>(QMIO_devBindStatus(d, &portStatus[d], &portFault[d]));
    init_devs();
    routeTcpSlavePorts();  // instance 3 for unit 3 on device 2, instance 4 for unit 4 on device 5
  }
  void startPort(std::int32_t instance, std::int32_t* port, std::int32_t* address, std::int32_t* mode) {
    Counters& k = counters[instance];
    ASSERT_NE(modbus(port, address, mode, nullptr, coils, 0, 32, discretes, 0, 64, inputs, 0, 16, holding, 0, 8,
                     &k.errors, &k.served, &k.code, instance, 0, &tcpTimeout, &coilEnable, &regEnable),
              0);
  }
  void startTcp() {
    server = QMOS_CreateProcess(scan_tcp, 8192, 40, "scan_tcp", 0);
    startPort(3, &mr_i[0], &mr_i[1], &serialMode);
    startPort(4, &mr_i[2], &mr_i[3], &serialMode);
  }
  // Lets the ports past the start barrier and their settling time.
  void release() {
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(2100);
  }
  // The host port the Modbus TCP listener was moved to.
  int serverPort() {
    auto* r = static_cast<SockPortRecord*>(*devtab[3].pram);
    return r != nullptr && r->socket >= 0 ? boundPort(r->socket) : -1;
  }
  int udpHostPort() {
    auto* r = static_cast<SockPortRecord*>(*devtab[7].pram);
    return r != nullptr && r->socket >= 0 ? boundPort(r->socket) : -1;
  }
  void TearDown() override {
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modSPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    if (server > 0) static_cast<void>(QMOS_KillProcess(server));
    DeleteDevs();
    for (DevFamily f : {DevFamily::Serial, DevFamily::Tcp, DevFamily::Udp}) QMIO_devRegisterDriver(f, DevDriver{});
    for (int d = 1; d < ndevs; ++d) static_cast<void>(QMIO_devBindStatus(d, nullptr, nullptr));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    TCPMods[0] = {-1, -1, -1};
    delete emu;
  }
};
