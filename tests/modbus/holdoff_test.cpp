// A master link over UDP with two request entries: a check-field error is retried once; an entry
// that keeps failing is held off for 20 s while the other entry keeps succeeding.
#include <sys/socket.h>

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

namespace {

constexpr int kDevice = 4;  // a UDP device

// Answers RTU frames in datagrams: slave 1 always well, slave 2 with a wrong CRC, the first
// `badFirst` requests to slave 3 with a wrong CRC and the rest well. It runs as a task on the
// emulator's own sockets, so its waits are kernel waits and virtual time needs no pacing: the
// link's time-outs do not depend on how fast the host answers.
struct UdpPeer {
  int fd = -1;
  int requests[4] = {};
  int badFirst = 0;
  bool open() {
    fd = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
    sockaddr_in a = loopback(0);
    return fd >= 0 && vx::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == vx::OK;
  }
  // Ends the task in run(): its receive comes back with an error.
  void close() {
    if (fd < 0) return;
    const int s = fd;
    fd = -1;
    vx::sockClose(s);
  }
  void run() {
    const int s = fd;
    while (fd == s) {
      std::uint8_t in[256], out[64];
      sockaddr_in from{};
      int length = sizeof from;
      const int n = vx::recvfrom(s, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 8 || in[0] > 3) continue;
      const int unit = in[0];
      const int seen = requests[unit]++;
      const int count = in[5];
      out[0] = in[0];
      out[1] = in[1];
      out[2] = static_cast<std::uint8_t>(2 * count);
      for (int i = 0; i < count; ++i) {
        out[3 + 2 * i] = 0;
        out[4 + 2 * i] = static_cast<std::uint8_t>(10 * unit + i);
      }
      const int frame = 3 + 2 * count;
      std::uint16_t crc = mod_crc16(out, frame);
      if (unit == 2 || (unit == 3 && seen < badFirst)) crc = static_cast<std::uint16_t>(crc ^ 0x5555);
      out[frame] = static_cast<std::uint8_t>(crc & 0xff);
      out[frame + 1] = static_cast<std::uint8_t>(crc >> 8);
      vx::sendto(s, out, frame + 2, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }
};

struct UdpLink : ::testing::Test {
  vx::Emulator* emu = nullptr;
  UdpPeer peer;
  vx::SEM_ID peerDone = 0;
  std::int32_t port = kDevice, mode = 2, elapsed = 0, cycle = 80, timeout = 200;
  std::int32_t octets[4] = {127, 0, 0, 1}, serverPort = 0;
  std::int32_t slaves[2] = {2, 1};
  std::uint32_t status[2][2] = {};
  std::uint16_t regs[4] = {};
  std::int32_t devStatus = 0, devFault = 0;
  ModbusMasterRequest table[3] = {};

  void SetUp() override {
    vx::EmulatorConfig c;
    c.portMap = {{5001, 0}};
    emu = new vx::Emulator(c);
    ASSERT_TRUE(peer.open());
    QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
    static_cast<void>(QMIO_devBindStatus(kDevice, &devStatus, &devFault));
    ASSERT_EQ(QMIO_devInit(kDevice), 0);
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    ApplicationRunning = 1;
    serverPort = boundPort(peer.fd);
    for (int i = 0; i < 2; ++i)
      table[i] = {&slaves[i],   4u << 24, status[i], 0, 2 * i, 2, &timeout, {&octets[0], &octets[1], &octets[2], &octets[3]},
                  &serverPort, 0};
    table[2] = {kModRequestEnd, 0xFF000000u, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  }
  void start() {
    ASSERT_NE(modmstr(&port, &mode, nullptr, nullptr, nullptr, regs, nullptr, table, status[0], &elapsed, &cycle, 1, 0,
                      0),
              0);
    // The link's rate-group piece advances its elapsed time.
    emu->spawn("R80", 20, [this] {
      for (;;) {
        QMOS_SleepMillisec(80);
        elapsed += 80;
      }
    });
    peerDone = vx::semCCreate(vx::SEM_Q_FIFO, 0);
    emu->spawn("peer", 60, [this] {
      peer.run();
      vx::semGive(peerDone);
    });
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
  void TearDown() override {
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modMPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    peer.close();
    if (peerDone != 0) vx::semTake(peerDone, vx::WAIT_FOREVER);
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{});
    static_cast<void>(QMIO_devBindStatus(kDevice, nullptr, nullptr));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    delete emu;
  }
};

TEST_F(UdpLink, AFailingEntryIsHeldOffTwentySecondsWhileTheOtherKeepsSucceeding) {
  start();
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(status[0][0], 23u);  // retried once, then failed
  EXPECT_EQ(status[1][0], 0u);
  EXPECT_EQ(peer.requests[2], 2);
  const int good = peer.requests[1];
  EXPECT_GT(good, 5);
  EXPECT_EQ(regs[2], 10);
  EXPECT_EQ(regs[3], 11);
  EXPECT_EQ(regs[0], 0);  // nothing of the failing entry was stored
  QMOS_SleepMillisec(15000);
  EXPECT_EQ(peer.requests[2], 2);  // still held off
  EXPECT_GT(peer.requests[1], good);
  QMOS_SleepMillisec(6000);
  EXPECT_EQ(peer.requests[2], 3);  // released once, not retried, held off again
}

TEST_F(UdpLink, ACheckFieldErrorFollowedByAGoodRetryLeavesNoError) {
  slaves[0] = 3;
  peer.badFirst = 1;
  start();
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(status[0][0], 0u);
  EXPECT_EQ(regs[0], 30);
  EXPECT_GT(peer.requests[3], 5);
}

}  // namespace
