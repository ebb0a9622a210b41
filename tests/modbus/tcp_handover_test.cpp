// The Modbus TCP server's hand-overs that no port task takes at once, with masters that are
// tasks of the emulator, so that every wait runs in virtual time: a hand-over no task waits for
// holds no later client off, and one that lands at the very end of a port's wait is still served.
#include <cerrno>
#include <cstdint>
#include <ostream>

#include "image/sockets.h"
#include "tests/modbus/slave_rig.h"

namespace {

constexpr std::uint8_t kReadHolding = 3;

// A master's connection that sends one request to read holding register 0 of its unit.
class Master {
 public:
  Master(int hostPort, std::uint8_t unit) {
    s_ = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    sockaddr_in to = loopback(hostPort);
    const timeval limit{3, 0};  // kernel time
    const std::uint8_t request[] = {0, 7, 0, 0, 0, 6, unit, kReadHolding, 0, 0, 0, 1};
    ok_ = s_ >= 0 && vx::setsockopt(s_, vx::kSolSocket, vx::kSoRcvTimeo, &limit, sizeof limit) == vx::OK &&
          vx::connect(s_, reinterpret_cast<sockaddr*>(&to), sizeof to) == vx::OK &&
          vx::send(s_, request, sizeof request, 0) == static_cast<int>(sizeof request);
  }
  ~Master() {
    if (s_ >= 0) vx::sockClose(s_);
  }
  Master(const Master&) = delete;
  Master& operator=(const Master&) = delete;
  bool ok() const { return ok_; }

  enum class Outcome { Answered, Closed, Silent, Garbled };
  // What became of the request within the receive limit; the register's value when answered.
  Outcome outcome(std::uint16_t* value = nullptr) {
    std::uint8_t reply[64];
    int n = vx::recv(s_, reply, sizeof reply, 0);
    if (n < 0 && (vx::errnoGet() == EAGAIN || vx::errnoGet() == EWOULDBLOCK)) return Outcome::Silent;
    if (n <= 0) return Outcome::Closed;
    if (n != 11 || reply[1] != 7 || reply[7] != kReadHolding || reply[8] != 2) return Outcome::Garbled;
    if (value != nullptr) *value = static_cast<std::uint16_t>(reply[9] << 8 | reply[10]);
    return Outcome::Answered;
  }

 private:
  int s_ = -1;
  bool ok_ = false;
};

using Outcome = Master::Outcome;

std::ostream& operator<<(std::ostream& out, Outcome o) {
  const char* const names[] = {"answered", "closed", "silent", "garbled"};
  return out << names[static_cast<int>(o)];
}

struct TcpHandOver : SlaveRig {
  int hostPort = -1;
  void SetUp() override {
    boot(0.0);  // every peer is inside the emulator: no pacing
    holding[0] = 100;
    startTcp();  // unit 3's port waits on device 2, unit 4's on device 5
    release();
    hostPort = serverPort();
    ASSERT_GT(hostPort, 0);
  }
  static std::uint32_t ticksOf(std::uint32_t ms) {
    return ms * static_cast<std::uint32_t>(vx::sysClkRateGet()) / 1000u;
  }
};

// The ports first look for a hand-over two seconds after the start: a client that comes before
// is theirs to serve, not one no task waits for.
struct TcpHandOverAtStart : TcpHandOver {
  void SetUp() override {
    boot(0.0);
    holding[0] = 100;
    startTcp();
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(300);
    hostPort = serverPort();
    ASSERT_GT(hostPort, 0);
  }
};

TEST_F(TcpHandOverAtStart, AClientWhileThePortsSettleIsAnswered) {
  Master early(hostPort, 4);
  ASSERT_TRUE(early.ok());
  std::uint16_t value = 0;
  EXPECT_EQ(early.outcome(&value), Outcome::Answered);
  EXPECT_EQ(value, 100);
}

// Unit 3's port variable names device 8, a TCP device no task waits on, while its task waits on
// device 2: the connection handed to device 8 is never taken. It must not hold unit 4's client
// off, and is closed unanswered once the server gives up on the take (two and a half seconds).
TEST_F(TcpHandOver, AHandOverNoTaskTakesIsWithdrawnAndHoldsNoOtherClientOff) {
  ASSERT_EQ(portStatus[8], kPortNoConnection);
  mr_i[0] = 8;
  const std::uint32_t start = vx::tickGet();
  Master stranded(hostPort, 3);
  ASSERT_TRUE(stranded.ok());
  QMOS_SleepMillisec(50);
  EXPECT_EQ(portStatus[8], kPortHandedOver);
  Master other(hostPort, 4);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(stranded.outcome(), Outcome::Closed);
  EXPECT_LE(vx::tickGet() - start, ticksOf(2700));
  EXPECT_EQ(portStatus[8], kPortNoConnection);
  std::uint16_t value = 0;
  EXPECT_EQ(other.outcome(&value), Outcome::Answered);
  EXPECT_EQ(value, 100);
  EXPECT_LE(vx::tickGet() - start, ticksOf(3000));

  mr_i[0] = 2;  // set right: unit 3's clients reach its task again
  Master later(hostPort, 3);
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(later.outcome(&value), Outcome::Answered);
  EXPECT_EQ(counters[3].served, 1);
  EXPECT_EQ(counters[4].served, 1);
}

// A waiting port looks for a hand-over every 205 ms, about 41 s long, then counts an error 23 and
// waits anew. A client handed over after the last look of a wait, before the wait ends, is served
// and not closed by the time-out. The end of a wait is found from the errors counted at the two
// ends before it.
TEST_F(TcpHandOver, AHandOverAfterThePortsLastLookIsServed) {
  auto nextError = [this] {
    const std::int32_t before = counters[4].errors;
    for (int i = 0; i < 10000 && counters[4].errors == before; ++i) QMOS_SleepMillisec(5);
    EXPECT_EQ(counters[4].errors, before + 1);
    return vx::tickGet();
  };
  const std::uint32_t first = nextError();
  const std::uint32_t period = nextError() - first;
  ASSERT_GT(period, ticksOf(41000));
  QMOS_SleepMillisec(period * 1000u / static_cast<std::uint32_t>(vx::sysClkRateGet()) - 100);
  Master late(hostPort, 4);
  ASSERT_TRUE(late.ok());
  std::uint16_t value = 0;
  EXPECT_EQ(late.outcome(&value), Outcome::Answered);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(counters[4].served, 1);
}

}  // namespace
