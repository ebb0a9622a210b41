// The serial and datagram transports end to end: RTU over the serial port with a libmodbus RTU
// client, an ASCII exchange written from the protocol's line format, a change of the mode variable
// between the two, and RTU frames in UDP datagrams; in virtual time, the port idle after its
// set-up, ASCII requests that arrive in pieces or several in one read, and the ASCII read's
// time-out; a master link on the serial port polling a responder on the line's far side, and one
// whose responder answers the first request after the master's time-out.
#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "image/serialport.h"
#include "modbus/MODMSTR.h"
#include "modbus/ModbusTransport.h"
#include "tests/modbus/slave_rig.h"
#include "tests/support/modbus_udp_client.h"

namespace {

struct SerialSlave : SlaveRig {
  void SetUp() override {
    boot(1.0);  // the clients are host programs: time-outs run at their pace
    for (int i = 0; i < 8; ++i) holding[i] = static_cast<std::uint16_t>(0x1000 + i);
  }
};

// What arrives on a host descriptor until `count` bytes came or it stayed quiet for 3 s.
std::string take(int fd, std::size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) break;
    char b[512];
    ssize_t n = ::read(fd, b, std::min(sizeof b, count - got.size()));
    if (n <= 0) break;
    got.append(b, static_cast<std::size_t>(n));
  }
  return got;
}

TEST_F(SerialSlave, RtuWithALibmodbusClientThenAsciiAfterTheModeChanges) {
  ASSERT_NE(vx::serialPortPath()[0], '\0');
  startPort(2, &serialPort, &serialAddress, &serialMode);
  release();
  std::uint16_t regs[3] = {};
  int read = 0, wrote = 0;
  vx::runOffCpu([&] {
    modbus_t* ctx = modbus_new_rtu(vx::serialPortPath(), 9600, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, 2);
    modbus_set_response_timeout(ctx, 3, 0);
    ASSERT_EQ(modbus_connect(ctx), 0);
    read = modbus_read_registers(ctx, 1, 3, regs);
    wrote = modbus_write_register(ctx, 7, 0x4242);
    modbus_close(ctx);
    modbus_free(ctx);
  });
  EXPECT_EQ(read, 3);
  EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 3), (std::vector<std::uint16_t>{0x1001, 0x1002, 0x1003}));
  EXPECT_EQ(wrote, 1);
  EXPECT_EQ(holding[7], 0x4242);

  // ASCII: the port takes the new mode before its next receive. The RTU receive still waiting is
  // ended by one more RTU request, answered first.
  serialMode = 1;
  std::string rtuReply, asciiReply;
  vx::runOffCpu([&] {
    int fd = ::open(vx::serialPortPath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\x02\x03\x00\x00\x00\x01\x84\x39", 8), 8);
    rtuReply = take(fd, 7);
    ::usleep(700'000);  // the port switches its line over before it listens again
    const std::string line = ":020300020002F7\r\n";  // two registers from address 2 of slave 2
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    asciiReply = take(fd, 19);
    ::close(fd);
  });
  EXPECT_EQ(rtuReply.size(), 7u);
  // The port writes the line with LF alone; the serial port's line-end setting makes it CR LF.
  EXPECT_EQ(asciiReply, ":02030410021003D2\r\n");
}

TEST_F(SerialSlave, RtuFramesInUdpDatagramsAreAnsweredToTheirSender) {
  startPort(5, &udpPort, &udpAddress, &serialMode);
  release();
  const int port = udpHostPort();
  ASSERT_GT(port, 0);
  std::string reply, badCrc;
  vx::runOffCpu([&] {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here = loopback(0);
    ::bind(s, reinterpret_cast<sockaddr*>(&here), sizeof here);
    sockaddr_in to = loopback(port);
    const std::uint8_t corrupt[] = {5, 3, 0, 0, 0, 1, 0, 0};
    ::sendto(s, corrupt, sizeof corrupt, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{s, POLLIN, 0};
    badCrc = ::poll(&p, 1, 300) > 0 ? "answered" : "silent";
    const std::uint8_t request[] = {5, 3, 0, 4, 0, 1, 0xC4, 0x4F};
    ::sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (::poll(&p, 1, 3000) > 0) {
      char b[64];
      ssize_t n = ::recv(s, b, sizeof b, 0);
      reply.assign(b, static_cast<std::size_t>(n > 0 ? n : 0));
    }
    ::close(s);
  });
  EXPECT_EQ(badCrc, "silent");
  EXPECT_EQ(reply, std::string("\x05\x03\x02\x10\x04\x45\x87", 7));
  EXPECT_EQ(counters[5].errors, 1);
  EXPECT_EQ(counters[5].code, 9);  // the check-field error stays until the next error
  EXPECT_EQ(counters[5].served, 1);
}

// Every peer on the line is the test's own: characters go on the line at virtual times.
struct SerialSlaveOnTheLine : SlaveRig {
  void SetUp() override { boot(0.0); }
  void lineAt(std::int64_t msFromNow, std::string bytes) {
    emu->raiseAt(emu->nowNs() + msFromNow * 1'000'000, "line",
                 [bytes] { vx::serialLineReceive(bytes.data(), bytes.size()); });
  }
  Counters& serial() { return counters[2]; }
};

// Setting the port up flushes it; the flush must not end the first receive as a short frame.
TEST_F(SerialSlaveOnTheLine, AnIdlePortCountsNoErrorAfterItsStartOrAModeChange) {
  startPort(2, &serialPort, &serialAddress, &serialMode);
  release();
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(serial().errors, 0);
  EXPECT_EQ(serial().code, 0);
  // A request ends the RTU receive under way; the port then sets itself up for ASCII.
  serialMode = 1;
  lineAt(0, std::string("\x02\x06\x00\x06\x12\x34\x64\x8F", 8));
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(holding[6], 0x1234);
  EXPECT_EQ(serial().served, 1);
  EXPECT_EQ(serial().errors, 0);
  EXPECT_EQ(serial().code, 0);
}

// The port's read end (COMM1_PORT.MODE): 2 returns what came, 1 ends at a line end, where the CR
// of a CR LF already ends the line and leaves the LF for the next read.
TEST_F(SerialSlaveOnTheLine, AsciiRequestsInPiecesOrEndedByCrLfAreServedWithoutErrors) {
  serialMode = 1;
  startPort(2, &serialPort, &serialAddress, &serialMode);
  release();
  struct Case {
    const char* what;
    std::int32_t readEnd;
    std::vector<std::pair<int, std::string>> pieces;  // ms from now, characters
    int reg;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"split 20 ms apart", 2, {{0, ":020600074"}, {20, "2426D\r\n"}}, 7, 0x4242},
      {"split, read ends at a line end", 1, {{0, ":020600074"}, {400, "2426D\r\n"}}, 7, 0x4242},
      {"CR LF, read ends at a line end", 1, {{0, ":020600061234AC\r\n"}}, 6, 0x1234},
      {"CR LF, read returns what came", 2, {{0, ":020600061234AC\r\n"}}, 6, 0x1234},
      {"a frame begun again", 2, {{0, ":020600051111"}, {30, ":020600052222AF\r\n"}}, 5, 0x2222},
      {"begun again in one piece", 1, {{0, ":0206:020600051111D1\r\n"}}, 5, 0x1111},
      {"after noise in one read", 2, {{0, "xy\r\n:020600061234AC\r\n"}}, 6, 0x1234},
      {"after another unit's frame in one read", 2, {{0, ":030600061234AB\r\n:020600051111D1\r\n"}}, 5, 0x1111},
  };
  std::int32_t served = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    holding[c.reg] = 0;
    ASSERT_EQ(QMIO_devControl(serialPort, 4, c.readEnd, 0), 0);
    for (const auto& [ms, text] : c.pieces) lineAt(ms, text);
    QMOS_SleepMillisec(1000);
    EXPECT_EQ(holding[c.reg], c.value);
    EXPECT_EQ(serial().served, ++served);
    EXPECT_EQ(serial().errors, 0);
  }
  // A frame that is really bad still counts, in pieces or not.
  lineAt(0, ":02060007");
  lineAt(20, "42426E\r\n");
  QMOS_SleepMillisec(1000);
  EXPECT_EQ(serial().errors, 1);
  EXPECT_EQ(serial().code, 9);
  EXPECT_EQ(serial().served, served);
}

// A master that sends its next request right after a reply, or a shared line, can bring whole
// lines together in one read of the port: each frame is served in its turn. Setting the port up
// anew between them (a flush) forgets the frame still waiting, as does a change of mode.
TEST_F(SerialSlaveOnTheLine, AsciiFramesThatComeInOneReadAreServedInTurn) {
  serialMode = 1;
  startPort(2, &serialPort, &serialAddress, &serialMode);
  release();
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> pieces;  // ms from now, characters
    std::vector<std::pair<int, std::uint16_t>> stored;  // register, value
    std::int32_t served;
  };
  const Case cases[] = {
      {"two requests in one write", {{0, ":020600011111D5\r\n:020600022222B2\r\n"}}, {{1, 0x1111}, {2, 0x2222}}, 2},
      {"in their order", {{0, ":020600011111D5\r\n:020600011112D4\r\n"}}, {{1, 0x1112}}, 2},
      {"a request, noise and a request",
       {{0, ":020600011111D5\r\nxy\r\n\x7f:020600022222B2\r\n"}},
       {{1, 0x1111}, {2, 0x2222}},
       2},
      {"another unit's frame between",
       {{0, ":020600011111D5\r\n:030600061234AB\r\n:020600022222B2\r\n"}},
       {{1, 0x1111}, {2, 0x2222}, {6, 0}},
       2},
      {"the second ends in the next piece",
       {{0, ":020600011111D5\r\n:02060002"}, {20, "2222B2\r\n"}},
       {{1, 0x1111}, {2, 0x2222}},
       2},
  };
  std::int32_t served = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(std::begin(holding), std::end(holding), 0);
    for (const auto& [ms, text] : c.pieces) lineAt(ms, text);
    QMOS_SleepMillisec(1000);
    for (const auto& [reg, value] : c.stored) EXPECT_EQ(holding[reg], value) << "register " << reg;
    EXPECT_EQ(serial().served, served += c.served);
    EXPECT_EQ(serial().errors, 0);
  }
  std::fill(std::begin(holding), std::end(holding), 0);
  // A new time-out, taken after the receive under way, sets the port up anew.
  tcpTimeout = 6.0f;
  lineAt(0, ":0206000333338F\r\n:02060007777703\r\n");
  QMOS_SleepMillisec(1000);
  EXPECT_EQ(holding[3], 0x3333);
  EXPECT_EQ(serial().served, ++served);
  // So does a change to RTU and back, which an RTU request ends.
  serialMode = 2;
  lineAt(0, ":02060005555549\r\n:02060007777703\r\n");
  QMOS_SleepMillisec(2000);
  EXPECT_EQ(holding[5], 0x5555);
  serialMode = 1;
  lineAt(0, std::string("\x02\x06\x00\x04\x44\x44\xFB\x0B", 8));
  QMOS_SleepMillisec(2000);
  EXPECT_EQ(holding[4], 0x4444);
  lineAt(0, ":020600011111D5\r\n");
  QMOS_SleepMillisec(1000);
  EXPECT_EQ(holding[1], 0x1111);
  EXPECT_EQ(holding[7], 0);  // neither frame that waited
  EXPECT_EQ(serial().served, served += 3);
  EXPECT_EQ(serial().errors, 0);
}

// The ASCII read itself on the port in line mode, with the 100 ms receive time-out a master sets.
struct AsciiRead : ::testing::Test {
  vx::Emulator* emu = nullptr;
  void SetUp() override {
    emu = new vx::Emulator(vx::EmulatorConfig{});
    QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
    ASSERT_EQ(QMIO_devInit(1), 0);
    ASSERT_EQ(QMIO_devControl(1, 15, 1, 0), 0);
    ASSERT_EQ(QMIO_devControl(1, 20, 100, 0), 0);
  }
  void TearDown() override {
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Serial, DevDriver{});
    delete emu;
  }
  void lineAt(std::int64_t msFromNow, std::string bytes) {
    emu->raiseAt(emu->nowNs() + msFromNow * 1'000'000, "line",
                 [bytes] { vx::serialLineReceive(bytes.data(), bytes.size()); });
  }
  std::int64_t nowMs() { return emu->nowNs() / 1'000'000; }
  std::int32_t timeoutCount() { return static_cast<TtyPortRecord*>(VXpram1)->timeoutCount; }
};

// Pieces keep coming but no line end: the read still gives up within the one time-out, and the
// port keeps its time-out for the next read.
TEST_F(AsciiRead, PiecesWithoutALineEndEndWithinOneTimeOut) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> pieces;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"nothing", {}, kModTimeout},
      {"line ends alone", {{10, "\r\n"}, {60, "\n"}}, kModTimeout},
      {"a frame begun", {{10, ":02"}, {60, "06"}, {140, "00074242D6\r\n"}}, kModTooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [ms, text] : c.pieces) lineAt(ms, text);
    ModbusFrameBuffer b{};
    const std::int64_t start = nowMs();
    asc_modread(1, &b);
    EXPECT_EQ(b.status, c.status);
    EXPECT_LE(nowMs() - start, 105);
    EXPECT_EQ(timeoutCount(), 20);
    QMOS_SleepMillisec(100);
    ASSERT_EQ(QMIO_devControl(1, 16, 0, 0), 0);  // what came late
  }
}

// A master link on the serial port with two register entries, polling a responder on the line's
// far side that answers each register with 0x100 plus its address.
template <class Param>
struct MasterRig : ::testing::TestWithParam<Param> {
  vx::Emulator* emu = nullptr;
  std::int32_t port = 1, mode = 0, elapsed = 0, cycle = 80, slave = 2, timeout = 5000;
  std::uint32_t status[2] = {0xFFFF, 0};
  std::uint16_t regs[4] = {};
  ModbusMasterRequest table[3] = {};
  double pacing = 1.0;  // the responder is a host program

  static std::int32_t modeOf(std::int32_t m) { return m; }
  template <class Case>
  static std::int32_t modeOf(const Case& c) {
    return c.mode;
  }

  void SetUp() override {
    mode = modeOf(this->GetParam());
    vx::EmulatorConfig c;
    c.pacing = pacing;
    emu = new vx::Emulator(c);
    QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
    ASSERT_EQ(QMIO_devInit(port), 0);
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    ApplicationRunning = 1;
    table[0] = {&slave, 3u << 24, status, 0, 0, 2, &timeout, {}, nullptr, 0};
    table[1] = {&slave, 3u << 24, status, 10, 2, 2, &timeout, {}, nullptr, 0};
    table[2] = {kModRequestEnd, 0xFF000000u, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  }
  void TearDown() override {
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modMPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Serial, DevDriver{});
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    delete emu;
  }
  void start() {
    ASSERT_NE(modmstr(&port, &mode, nullptr, nullptr, nullptr, regs, nullptr, table, status, &elapsed, &cycle, 1, 1,
                      0),
              0);
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
};

struct SerialMaster : MasterRig<std::int32_t> {};

// Takes the first whole request off what the line carried (an RTU frame of 8 bytes or an ASCII
// line): false until one is whole. A line that holds no request gives an empty one.
bool takeRequest(std::string& in, bool ascii, std::string& request) {
  request.clear();
  if (ascii) {
    const std::size_t lf = in.find('\n');
    const std::size_t colon = in.find(':');
    if (lf == std::string::npos) return false;
    if (colon < lf && lf - colon >= 15)
      for (std::size_t i = colon + 1; i + 1 < colon + 13; i += 2)
        request += static_cast<char>(std::stoi(in.substr(i, 2), nullptr, 16));
    in.erase(0, lf + 1);
  } else {
    if (in.size() < 8) return false;
    request = in.substr(0, 8);
    in.erase(0, 8);
  }
  return true;
}

// The reply to a function-3 request as the line carries it (an ASCII line ends with CR LF); empty
// for any other request.
std::string answer(const std::string& request, bool ascii) {
  if (request.size() < 6 || request[1] != 3) return {};
  const int first = (static_cast<std::uint8_t>(request[2]) << 8) | static_cast<std::uint8_t>(request[3]);
  const int count = static_cast<std::uint8_t>(request[5]);
  std::string reply{request[0], 3, static_cast<char>(2 * count)};
  for (int i = 0; i < count; ++i) {
    reply += static_cast<char>(0x01);
    reply += static_cast<char>(first + i);
  }
  if (!ascii) {
    const std::uint16_t crc = modbus_udp::crc16(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    reply += static_cast<char>(crc & 0xFF);
    reply += static_cast<char>(crc >> 8);
    return reply;
  }
  std::uint8_t sum = 0;
  for (char ch : reply) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(ch));
  reply += static_cast<char>(-sum);
  std::string line = ":";
  for (char ch : reply) {
    static const char* kDigits = "0123456789ABCDEF";
    line += kDigits[static_cast<std::uint8_t>(ch) >> 4];
    line += kDigits[static_cast<std::uint8_t>(ch) & 15];
  }
  return line + "\r\n";
}

// Answers a number of function-3 requests (or gives up after 20 s); an ASCII reply goes in two
// pieces 20 ms apart.
void respond(int fd, bool ascii, int requests) {
  std::string in;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (requests > 0 && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char b[256];
    ssize_t n = ::read(fd, b, sizeof b);
    if (n <= 0) break;
    in.append(b, static_cast<std::size_t>(n));
    std::string request;
    while (requests > 0 && takeRequest(in, ascii, request)) {
      const std::string reply = answer(request, ascii);
      if (reply.empty()) continue;
      --requests;
      if (ascii) {
        const std::size_t half = reply.size() / 2;
        ::write(fd, reply.data(), half);
        ::usleep(20'000);
        ::write(fd, reply.data() + half, reply.size() - half);
      } else {
        ::write(fd, reply.data(), reply.size());
      }
    }
  }
}

// The master flushes the port before each request; each entry must still store its own reply, as
// must the ASCII link when a reply comes in pieces.
TEST_P(SerialMaster, EachEntryStoresItsOwnReply) {
  ASSERT_NE(vx::serialPortPath()[0], '\0');
  start();
  vx::runOffCpu([&] {
    int fd = ::open(vx::serialPortPath(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);  // what earlier tests left on the line
    respond(fd, mode == 1, 6);  // three cycles
    ::close(fd);
  });
  EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 4), (std::vector<std::uint16_t>{0x100, 0x101, 0x10A, 0x10B}));
  EXPECT_EQ(status[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndRtu, SerialMaster, ::testing::Values(1, 2));

// The same link with the line's far side in virtual time: it hears each request as the master
// writes it and answers at once, one reply after the other, except the first request, whose reply
// comes after the master's time-out: alone in the pause at the cycle's end, or held back to go in
// one piece with the reply to the next request (the master's retry).
struct LateCase {
  std::int32_t mode;
  bool together;
  const char* what;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.what; }

struct SerialMasterLateReply : MasterRig<LateCase> {
  // Replies follow each other further apart than an RTU frame's gap; the late one comes well after
  // the 100 ms time-out and the cycle's other requests, in the pause before the next cycle.
  static constexpr std::int64_t kAtOnceMs = 10, kBetweenRepliesMs = 20, kLateMs = 500;
  static inline SerialMasterLateReply* far = nullptr;
  std::string heard, held;
  int requests = 0;
  std::int64_t lastReplyMs = 0;

  SerialMasterLateReply() { pacing = 0.0; }
  void SetUp() override {
    MasterRig::SetUp();
    timeout = 100;
    cycle = 1000;
    far = this;
    // What the master writes goes to the responder alone, as the write happens.
    devtab[port].write = [](DevTabEntry*, const void* bytes, std::int32_t length) {
      far->hear(static_cast<const char*>(bytes), length);
      return length;
    };
  }
  std::int64_t nowMs() const { return emu->nowNs() / 1'000'000; }
  void replyAt(std::int64_t ms, const std::string& bytes) {
    emu->raiseAt(ms * 1'000'000, "reply", [bytes] { vx::serialLineReceive(bytes.data(), bytes.size()); });
  }
  void hear(const char* bytes, std::int32_t length) {
    heard.append(bytes, static_cast<std::size_t>(length));
    std::string request;
    while (takeRequest(heard, mode == 1, request)) {
      const std::string reply = answer(request, mode == 1);
      if (reply.empty()) continue;
      if (++requests == 1) {
        if (GetParam().together)
          held = reply;
        else
          replyAt(nowMs() + kLateMs, reply);
        continue;
      }
      lastReplyMs = std::max(nowMs() + kAtOnceMs, lastReplyMs + kBetweenRepliesMs);
      replyAt(lastReplyMs, held + reply);
      held.clear();
    }
  }
};

TEST_P(SerialMasterLateReply, EachEntryStillStoresItsOwnReply) {
  start();
  QMOS_SleepMillisec(7000);  // the start's settling and five cycles
  EXPECT_GE(requests, 10);
  EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 4), (std::vector<std::uint16_t>{0x100, 0x101, 0x10A, 0x10B}));
  EXPECT_EQ(status[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialMasterLateReply,
                         ::testing::Values(LateCase{2, false, "RtuAlone"}, LateCase{1, false, "AsciiAlone"},
                                           LateCase{1, true, "AsciiWithTheNextReply"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
