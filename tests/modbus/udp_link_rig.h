// A master link on UDP device 4 polling simulated peer units, for tests of what the link sends
// and what it makes of the replies.
#pragma once
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "executive/appmain.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "modbus/MODMSTR.h"
#include "modbus/MODUTIL.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "tests/support/loopback.h"

inline constexpr int kUdpRigDevice = 4;

// What a peer sends for a request: the frame the rig's answer wrote (its CRC is added), how many
// times, and whether with a wrong CRC. A frame of 0 bytes: nothing.
struct UdpRigAnswer {
  int frame = 0;
  int copies = 1;
  bool badCrc = false;
};

// A peer unit on a datagram socket of the emulator's: it runs as a task, so its waits are kernel
// waits and virtual time needs no pacing; the link's time-outs do not depend on how fast the host
// answers.
struct UdpRigPeer {
  int fd = -1;
  bool open(const char* address = "127.0.0.1", int port = 0) {
    fd = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
    sockaddr_in a = loopback(port);
    a.sin_addr.s_addr = vx::inet_addr(address);
    return fd >= 0 && vx::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == vx::OK;
  }
  // Ends the task in serve(): its receive comes back with an error.
  void close() {
    if (fd < 0) return;
    const int s = fd;
    fd = -1;
    vx::sockClose(s);
  }
  // Answers each request (a datagram of 8 bytes or more) with what answer(request, reply) says.
  template <class Answer>
  void serve(Answer answer) {
    const int s = fd;
    while (fd == s) {
      std::uint8_t in[256], out[256];
      sockaddr_in from{};
      int length = sizeof from;
      const int n = vx::recvfrom(s, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 8) continue;
      const UdpRigAnswer a = answer(static_cast<const std::uint8_t*>(in), out);
      if (a.frame <= 0) continue;
      std::uint16_t crc = mod_crc16(out, a.frame);
      if (a.badCrc) crc = static_cast<std::uint16_t>(crc ^ 0x5555);
      out[a.frame] = static_cast<std::uint8_t>(crc & 0xff);
      out[a.frame + 1] = static_cast<std::uint8_t>(crc >> 8);
      for (int k = 0; k < a.copies; ++k)
        vx::sendto(s, out, a.frame + 2, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }
};

// Two peers on the host's loopback and a link of up to two entries, each with two registers of
// its own: entry i stores into registers 2i and 2i + 1 and its errors into status[i].
struct UdpLinkRig : ::testing::Test {
  vx::Emulator* emu = nullptr;
  UdpRigPeer peers[2];
  vx::SEM_ID peersDone = 0;
  std::int32_t port = kUdpRigDevice, mode = 2, elapsed = 0, cycle = 80, timeout = 200;
  std::int32_t octets[4] = {127, 0, 0, 1}, serverPorts[2] = {};
  std::int32_t slaves[2] = {1, 1};  // the entries' unit ids, and their keys in the hold-off queue
  std::uint32_t status[2][2] = {};
  std::uint16_t regs[4] = {};
  std::uint16_t writeRegs[4] = {7, 8, 9, 10};
  std::int32_t devStatus = 0, devFault = 0;
  ModbusMasterRequest table[3] = {};

  // What peer `peer` sends for a request.
  virtual UdpRigAnswer answer(int peer, const std::uint8_t* request, std::uint8_t* reply) = 0;

  void SetUp() override {
    vx::EmulatorConfig c;
    c.portMap = {{5001, 0}};
    emu = new vx::Emulator(c);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(peers[i].open());
      serverPorts[i] = boundPort(peers[i].fd);
    }
    QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
    static_cast<void>(QMIO_devBindStatus(kUdpRigDevice, &devStatus, &devFault));
    ASSERT_EQ(QMIO_devInit(kUdpRigDevice), 0);
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    ApplicationRunning = 1;
    table[2] = {kModRequestEnd, 0xFF000000u, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  }
  // Entry i of the table: two items of unit slaves[slave] at peer `peer`.
  void setEntry(int i, std::uint32_t function, int slave, std::int32_t address, int peer) {
    table[i] = {&slaves[slave], function << 24, status[i], address, 2 * i, 2, &timeout,
                {&octets[0], &octets[1], &octets[2], &octets[3]}, &serverPorts[peer], 0};
  }
  void start() {
    ASSERT_NE(modmstr(&port, &mode, nullptr, nullptr, nullptr, regs, writeRegs, table, status[0], &elapsed, &cycle, 1,
                      0, 0),
              0);
    // The link's 80 ms rate group advances its elapsed time.
    emu->spawn("R80", 20, [this] {
      for (;;) {
        QMOS_SleepMillisec(80);
        elapsed += 80;
      }
    });
    peersDone = vx::semCCreate(vx::SEM_Q_FIFO, 0);
    for (int i = 0; i < 2; ++i)
      emu->spawn("peer", 60, [this, i] {
        peers[i].serve(
            [this, i](const std::uint8_t* request, std::uint8_t* reply) { return answer(i, request, reply); });
        vx::semGive(peersDone);
      });
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
  void TearDown() override {
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modMPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    for (UdpRigPeer& p : peers) p.close();
    if (peersDone != 0)
      for (int i = 0; i < 2; ++i) vx::semTake(peersDone, vx::WAIT_FOREVER);
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{});
    static_cast<void>(QMIO_devBindStatus(kUdpRigDevice, nullptr, nullptr));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    delete emu;
  }
};
