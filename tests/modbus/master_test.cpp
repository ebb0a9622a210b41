// A master link polling a simulated peer unit over Modbus TCP: chunked reads, the retry, the
// time-out and the rebuilt connection, the peer's exceptions and malformed replies, and the
// error values they leave; and the hold-off queue itself.
#include <gtest/gtest.h>

#include "executive/appmain.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "modbus/MODMSTR.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "sim/modbus/tcppeer.h"
#include "tests/support/host_sockets.h"

namespace {

constexpr int kMasterDevice = 9;
constexpr int kMasterInstance = 1;
constexpr int kFirst = 50000;
constexpr int kCount = 135;

struct MasterLink : ::testing::Test {
  vx::Emulator* emu = nullptr;
  ModbusTcpPeer peer{kFirst, kCount};
  vx::SEM_ID peerDone = 0;
  std::int32_t port = kMasterDevice, mode = 2, elapsed = 0, cycle = 80;
  std::int32_t slave = 1, timeout = 200, octets[4] = {127, 0, 0, 1}, serverPort = 0;
  std::uint32_t status[2] = {0xFFFF, 0};
  std::uint16_t regs[kCount] = {};
  std::int32_t portStatus = 0, portFault = 0;
  ModbusMasterRequest table[2] = {};

  void SetUp() override {
    emu = new vx::Emulator();
    QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    static_cast<void>(QMIO_devBindStatus(kMasterDevice, &portStatus, &portFault));
    ASSERT_EQ(QMIO_devInit(kMasterDevice), 0);
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    ApplicationRunning = 1;
    std::fill(std::begin(ModbusLooper), std::end(ModbusLooper), 0u);
    std::fill(std::begin(regs), std::end(regs), 0xDEAD);
    for (int i = 0; i < kCount; ++i) peer.setRegister(kFirst + i, static_cast<std::uint16_t>(i + 1));
    serverPort = peer.port();
    table[0] = {&slave, 4u << 24, status, kFirst, 0, kCount, &timeout, {&octets[0], &octets[1], &octets[2], &octets[3]},
                &serverPort, 0};
    table[1] = {kModRequestEnd, 0xFF000000u, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  }
  // Whether a register held, at any 10 ms, a value of another's: a reply taken for the wrong request.
  bool registersShiftedWithin(int ms) {
    bool shifted = false;
    for (int waited = 0; waited < ms; waited += 10) {
      QMOS_SleepMillisec(10);
      for (int i = 0; i < kCount; ++i) shifted = shifted || (regs[i] != 0xDEAD && regs[i] != i + 1);
    }
    return shifted;
  }
  // Starts the link, lets it settle, and brings the peer up just before its first request.
  void start() {
    ASSERT_NE(modmstr(&port, &mode, nullptr, nullptr, nullptr, regs, nullptr, table, status, &elapsed, &cycle, 1,
                      kMasterInstance, 0),
              0);
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(1950);
    peerDone = vx::semCCreate(vx::SEM_Q_FIFO, 0);
    emu->spawn("peer", 60, [this] {
      peer.run();
      vx::semGive(peerDone);
    });
  }
  void TearDown() override {
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modMPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    peer.stop();
    if (peerDone != 0) vx::semTake(peerDone, vx::WAIT_FOREVER);
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
    static_cast<void>(QMIO_devBindStatus(kMasterDevice, nullptr, nullptr));
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    RodeEthPortIP[kMasterDevice] = 0;
    RodeEthPortNum[kMasterDevice] = 0;
    delete emu;
  }
};

TEST_F(MasterLink, ALongEntryIsReadInChunksStoredFromTheirIndexAndCountedAsPolls) {
  start();
  QMOS_SleepMillisec(700);  // the first request goes out after the connection is set up
  auto requests = peer.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].function, 4);
  EXPECT_EQ(requests[0].start, 50000);
  EXPECT_EQ(requests[0].count, 118);
  EXPECT_EQ(requests[1].start, 50118);
  EXPECT_EQ(requests[1].count, 17);
  EXPECT_EQ(regs[0], 1);
  EXPECT_EQ(regs[117], 118);
  EXPECT_EQ(regs[118], 119);
  EXPECT_EQ(regs[134], 135);
  EXPECT_EQ(status[0], 0u);
  EXPECT_GT(ModbusLooper[kMasterInstance], 2u);
  EXPECT_EQ(peer.connections(), 1);
}

TEST_F(MasterLink, ASilentPeerTimesOutIsRetriedOnceAndGetsANewConnectionNextCycle) {
  peer.setMode(ModbusTcpPeer::Mode::Silent);
  start();
  QMOS_SleepMillisec(1500);
  EXPECT_EQ(status[0], 23u);
  EXPECT_LE(ModbusLooper[kMasterInstance], 1u);  // the link's first pass counts, as after any answered entry
  EXPECT_GE(peer.connections(), 2);
  // The first failure at start is retried once, like every timed-out request on a new connection.
  EXPECT_GE(peer.requests().size(), 3u);
  peer.setMode(ModbusTcpPeer::Mode::Answer);
  QMOS_SleepMillisec(1000);
  EXPECT_EQ(status[0], 0u);
  EXPECT_GT(ModbusLooper[kMasterInstance], 0u);
  EXPECT_EQ(regs[134], 135);
}

// Requests carry no transaction id that tells their replies apart: a reply that comes after its
// request timed out must not be taken for the next chunk's or the retry's, which put the first
// chunk's registers where the second chunk's belong and counted that as an answer.
TEST_F(MasterLink, AReplyThatComesAfterItsTimeOutIsTakenForNoLaterRequest) {
  peer.setMode(ModbusTcpPeer::Mode::Late);
  start();
  EXPECT_FALSE(registersShiftedWithin(2000));
  EXPECT_EQ(regs[118], 0xDEAD);
  EXPECT_EQ(status[0], 23u);
  EXPECT_GE(peer.requests().size(), 4u);
  peer.setMode(ModbusTcpPeer::Mode::Answer);
  QMOS_SleepMillisec(1500);
  EXPECT_EQ(status[0], 0u);
  EXPECT_EQ(regs[0], 1);
  EXPECT_EQ(regs[118], 119);
  EXPECT_EQ(regs[134], 135);
}

// A peer that sends each reply twice leaves the copy waiting on the connection; taken for the next
// chunk's reply, it put the first chunk's registers where the second chunk's belong, and the link
// stayed one reply behind with no error shown.
TEST_F(MasterLink, AReplyThatCameTwiceIsTakenForNoLaterRequest) {
  peer.setMode(ModbusTcpPeer::Mode::Twice);
  start();
  EXPECT_FALSE(registersShiftedWithin(2000));
  EXPECT_EQ(status[0], 0u);
  EXPECT_EQ(regs[0], 1);
  EXPECT_EQ(regs[118], 119);
  EXPECT_EQ(regs[134], 135);
  EXPECT_GE(peer.requests().size(), 4u);
}

// A peer unit at an address that nothing on the plant answers: the link's task tries to connect
// 202 times, 100 ms apart, sends nothing, and ends its request with a time-out; the rest of the
// controller goes on meanwhile, and nothing leaves the host.
TEST_F(MasterLink, AnUnreachablePeerHoldsItsTaskThroughTheConnectAttemptsAlone) {
  const std::int32_t plant[4] = {192, 168, 1, 20};
  std::copy(std::begin(plant), std::end(plant), octets);
  serverPort = 502;
  table[0].count = 100;  // one request
  std::int64_t connecting = -1, failed = -1;
  start();
  for (int ms = 0; ms < 25'000 && failed < 0; ++ms) {
    QMOS_SleepMillisec(1);
    if (connecting < 0 && portStatus == kPortClientSocket) connecting = emu->nowNs();
    if (failed < 0 && status[0] == kModTimeout) failed = emu->nowNs();
  }
  ASSERT_GE(connecting, 0);
  ASSERT_GE(failed, 0);
  EXPECT_EQ(failed - connecting, 201 * 100'000'000LL);
  EXPECT_EQ(peer.connections(), 0);
  EXPECT_TRUE(hostsockets::beyondLoopback().empty());
}

TEST_F(MasterLink, ErrorValuesOfWhatThePeerAnswers) {
  struct Case {
    ModbusTcpPeer::Mode mode;
    int exception;
    std::uint32_t value;
    bool keepsConnection;
  };
  const Case cases[] = {
      {ModbusTcpPeer::Mode::Exception, 2, 2, true},   // answered: a success of the cycle
      {ModbusTcpPeer::Mode::Exception, 11, 23, false}, // a failure: ends in 23 on TCP
      {ModbusTcpPeer::Mode::Exception, 0, 23, false},  // no exception at all: a failure, not "answered correctly"
      {ModbusTcpPeer::Mode::WrongUnit, 0, 23, false},
  };
  start();
  QMOS_SleepMillisec(700);
  ASSERT_EQ(status[0], 0u);
  for (const Case& c : cases) {
    const int before = peer.connections();
    peer.setMode(c.mode, c.exception);
    QMOS_SleepMillisec(900);
    EXPECT_EQ(status[0], c.value) << static_cast<int>(c.mode) << " " << c.exception;
    EXPECT_EQ(peer.connections() == before, c.keepsConnection) << static_cast<int>(c.mode) << " " << c.exception;
    peer.setMode(ModbusTcpPeer::Mode::Answer);
    QMOS_SleepMillisec(1000);
    EXPECT_EQ(status[0], 0u) << static_cast<int>(c.mode) << " " << c.exception;
  }
}

// A reply whose byte count claims registers that never came stores nothing, and is no answer: the
// entry fails as a silent peer's does, and no poll is counted.
TEST_F(MasterLink, AReplyShorterThanItsByteCountStoresNothingAndFailsTheEntry) {
  peer.setMode(ModbusTcpPeer::Mode::ShortReply);
  start();
  QMOS_SleepMillisec(1500);
  EXPECT_GE(peer.requests().size(), 2u);
  EXPECT_EQ(regs[0], 0xDEAD);
  EXPECT_EQ(regs[134], 0xDEAD);
  EXPECT_EQ(status[0], 23u);
  EXPECT_LE(ModbusLooper[kMasterInstance], 1u);  // the link's first pass counts, as after any answered entry
  EXPECT_GE(peer.connections(), 2);
}

TEST(HoldOffQueue, DelaysAreRelativeAndTheQueueHoldsFifteen) {
  ModbusRequestQueue q;
  EXPECT_EQ(modqput(&q, 20000, 1), 1);
  EXPECT_EQ(modqput(&q, 20000, 2), 1);
  EXPECT_EQ(modqput(&q, 5000, 3), 1);
  EXPECT_EQ(q.slot[0].delay, 20000);
  EXPECT_EQ(q.slot[1].delay, 0);
  EXPECT_EQ(q.slot[2].delay, -15000);
  EXPECT_EQ(modqon(&q, 2), 1);
  EXPECT_EQ(modqon(&q, 4), 0);
  for (std::uintptr_t k = 4; k <= 15; ++k) EXPECT_EQ(modqput(&q, 0, k), 1);
  EXPECT_EQ(modqput(&q, 0, 16), -1);
  EXPECT_EQ(modqon(&q, 16), 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(modqrmv(&q), 1);
  EXPECT_EQ(modqrmv(&q), -1);
  EXPECT_EQ(modqon(&q, 15), 0);
}

}  // namespace
