// The serial-port device: control codes and the inter-frame gap, line and frame reads, line-end
// writes, time-outs and aborts, and a serial client on the pseudo-terminal's far side.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/emulator.h"
#include "image/kernel.h"
#include "image/serialport.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/ttydevice.h"

namespace {

constexpr int kDev = 1;

struct SerialPort : ::testing::Test {
  vx::EmulatorConfig config() {
    vx::EmulatorConfig c;
    c.pacing = pacing;
    return c;
  }
  double pacing = 0.0;
  vx::Emulator* emu = nullptr;

  void boot() {
    emu = new vx::Emulator(config());
    QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
    ASSERT_EQ(QMIO_devInit(kDev), 0);
  }
  void SetUp() override { boot(); }
  // The port created afresh as a kind that is not opened: a record without a handle.
  void reinitUnopened() {
    DeleteDevs();
    devtab[kDev].kind = kDevSerialUnopened;
    EXPECT_EQ(QMIO_devInit(kDev), QMIO_REFUSED);
    ASSERT_NE(VXpram1, nullptr);
  }
  void TearDown() override {
    devtab[kDev].kind = kDevSerial;
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Serial, DevDriver{});
    delete emu;
  }
  TtyPortRecord& port() { return *static_cast<TtyPortRecord*>(VXpram1); }
  std::int64_t nowMs() { return emu->nowNs() / 1'000'000; }
  static std::int32_t control(int code, std::intptr_t v, std::intptr_t w = 0) {
    return QMIO_devControl(kDev, code, v, w);
  }
  // Puts bytes on the line at an offset from now, as the line would deliver them.
  void lineAt(std::int64_t usFromNow, std::string bytes) {
    emu->raiseAt(emu->nowNs() + usFromNow * 1000, "line",
                 [bytes] { vx::serialLineReceive(bytes.data(), bytes.size()); });
  }
  std::string read(int length) {
    std::vector<char> buffer(static_cast<std::size_t>(length));
    std::int32_t n = QMIO_devRead(kDev, buffer.data(), length);
    if (n < 0) return "result " + std::to_string(n);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
  }
};

// ---- settings ----

TEST_F(SerialPort, InitOpensThePortAt9600InLineModeWithTheHookInstalled) {
  EXPECT_EQ(port().rxMode, 1);
  EXPECT_EQ(port().readEnd, 2);
  EXPECT_EQ(port().writeLineEnd, 3);
  EXPECT_EQ(port().gap, 1750u);
  EXPECT_EQ(vx::serialLineSettings().baud, 9600);
  EXPECT_EQ(vx::serialLineSettings().opens, 1);
  EXPECT_NE(port().devMutex, 0u);
  EXPECT_NE(port().rdMutex, 0u);
}

TEST_F(SerialPort, InterFrameGapFollowsTheLineSettings) {
  struct Case {
    int baudIndex, dataBits, stopBits, parity, minGapMs;
    std::uint32_t gap;
  };
  const Case cases[] = {
      {8, 2, 1, 1, 0, 3646},   // 9600 8N1: three and a half characters
      {9, 2, 1, 1, 0, 2271},   // 19200: the 1.75 ms floor plus one character wins
      {12, 2, 1, 1, 0, 1837},  // 115200
      {8, 1, 2, 2, 0, 4011},   // 9600 7O2: 11 bits
      {8, 2, 3, 1, 0, 3829},   // one and a half stop bits count as 1.5 for timing
      {12, 2, 1, 1, 5, 5000},  // a minimum gap above both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baudIndex * 1000 + c.dataBits * 100 + c.stopBits * 10 + c.parity);
    ASSERT_EQ(control(0, c.baudIndex), 0);
    ASSERT_EQ(control(1, c.dataBits), 0);
    ASSERT_EQ(control(2, c.stopBits), 0);
    ASSERT_EQ(control(3, c.parity), 0);
    ASSERT_EQ(control(27, c.minGapMs), 0);
    EXPECT_EQ(port().gap, c.gap);
  }
}

TEST_F(SerialPort, ControlCodesSetTheLineAndTheDriver) {
  ASSERT_EQ(control(0, 9), 0);
  EXPECT_EQ(vx::serialLineSettings().baud, 19200);
  ASSERT_EQ(control(1, 1), 0);
  ASSERT_EQ(control(2, 2), 0);
  ASSERT_EQ(control(3, 3), 0);
  EXPECT_EQ(vx::serialLineSettings().hwOptions, vx::kCS7 | vx::kStopB | vx::kParEnb);
  ASSERT_EQ(control(3, 2), 0);
  EXPECT_EQ(vx::serialLineSettings().hwOptions & (vx::kParEnb | vx::kParOdd), vx::kParEnb | vx::kParOdd);
  ASSERT_EQ(control(5, 2), 0);
  ASSERT_EQ(control(6, 2), 0);
  EXPECT_EQ(vx::serialLineSettings().options, vx::kOptTandem | vx::kOptEcho);
  ASSERT_EQ(control(6, 1), 0);
  EXPECT_EQ(vx::serialLineSettings().options, vx::kOptTandem);
  ASSERT_EQ(control(14, 2), 0);
  EXPECT_TRUE(vx::serialLineSettings().rs485);
  ASSERT_EQ(control(14, 1), 0);
  EXPECT_FALSE(vx::serialLineSettings().rs485);
  ASSERT_EQ(control(15, 2), 0);
  EXPECT_EQ(port().rxMode, 2);
  ASSERT_EQ(control(26, 0x11), 0);
  EXPECT_EQ(port().firstChar, 0x11);
  struct Timeout {
    int ms, count;
  };
  for (Timeout t : {Timeout{0, 0}, Timeout{1, 1}, Timeout{12, 3}, Timeout{100, 20}}) {
    ASSERT_EQ(control(20, t.ms), 0);
    EXPECT_EQ(port().timeoutCount, t.count) << t.ms << " ms";
  }
}

TEST_F(SerialPort, ValuesOutOfRangeAreRefusedAndChangeNothing) {
  const TtyPortRecord before = port();
  struct Case {
    int code;
    std::intptr_t value;
  };
  const Case cases[] = {{1, 0}, {1, 3}, {2, 4}, {3, 6}, {4, 0}, {5, 4}, {6, 3},
                        {7, 0}, {8, 3}, {15, 3}, {20, -1}, {27, -5}, {23, 0}};
  for (Case c : cases) EXPECT_EQ(control(c.code, c.value), QMIO_REFUSED) << c.code << " " << c.value;
  EXPECT_EQ(std::memcmp(&before, &port(), sizeof before), 0);
  // A bad speed falls back to 38400 and is still refused.
  EXPECT_EQ(control(0, 13), QMIO_REFUSED);
  EXPECT_EQ(port().baudIndex, 10);
  EXPECT_EQ(vx::serialLineSettings().baud, 38400);
}

// A port whose device could not be opened has no hardware options to read: the setting is kept,
// so the gap stays timed for the format the line still has.
TEST_F(SerialPort, AFormatSettingTheLineCannotTakeIsReportedAndKeepsTheOldOne) {
  ASSERT_NO_FATAL_FAILURE(reinitUnopened());
  ASSERT_EQ(port().inHandle, -1);
  ASSERT_EQ(control(27, 0), 0);  // the gap of the format the port was opened with: 9600 8N1
  ASSERT_EQ(port().gap, 3646u);
  std::string console;
  emu->setConsole([&](std::string_view text) { console += text; });
  const TtyPortRecord before = port();
  const struct {
    int code, value;
    const char* report;
  } cases[] = {{1, 1, "ERROR in setting Bits for TTY Port\n"},
               {2, 2, "ERROR in setting Stop bits for TTY Port\n"},
               {3, 2, "ERROR in setting Parity for TTY Port\n"}};
  for (const auto& c : cases) {
    console.clear();
    EXPECT_EQ(control(c.code, c.value), 0) << c.code;
    EXPECT_EQ(console, c.report);
    EXPECT_EQ(std::memcmp(&before, &port(), sizeof before), 0) << c.code;
  }
}

TEST_F(SerialPort, CodeTwentyThreeCountsTheWaitingCharacters) {
  lineAt(0, "abcd");
  QMOS_SleepMillisec(1);
  std::int32_t waiting = -1;
  ASSERT_EQ(control(23, reinterpret_cast<std::intptr_t>(&waiting)), 0);
  EXPECT_EQ(waiting, 4);
}

// ---- line mode ----

TEST_F(SerialPort, LineReadEndsAtTheLineEndAndKeepsTheRest) {
  ASSERT_EQ(control(4, 1), 0);  // a read ends after LF
  lineAt(0, "ab\rcd");
  EXPECT_EQ(read(64), "ab\n");
  ASSERT_EQ(control(4, 2), 0);  // a read returns what came
  EXPECT_EQ(read(64), "cd");
}

TEST_F(SerialPort, LineReadFillsASmallBufferAndKeepsTheRestInOrder) {
  lineAt(0, "12345");
  EXPECT_EQ(read(2), "12");
  EXPECT_EQ(port().lineFill, 3);
  EXPECT_EQ(read(64), "345");
}

TEST_F(SerialPort, InputCrIsDroppedOrBecomesLf) {
  ASSERT_EQ(control(8, 2), 0);
  lineAt(0, "a\rb\r");
  EXPECT_EQ(read(64), "ab");
  ASSERT_EQ(control(8, 1), 0);
  lineAt(0, "c\r");
  EXPECT_EQ(read(64), "c\n");
}

TEST_F(SerialPort, LineReadAssemblesALineThatArrivesInPieces) {
  ASSERT_EQ(control(4, 1), 0);
  lineAt(2000, "HEL");
  lineAt(30000, "LO\r");
  EXPECT_EQ(read(64), "HELLO\n");
  EXPECT_GE(nowMs(), 30);
}

TEST_F(SerialPort, ReadTimesOutAfterItsCountOfPolls) {
  ASSERT_EQ(control(20, 50), 0);
  char buffer[8];
  std::int64_t start = nowMs();
  EXPECT_EQ(QMIO_devRead(kDev, buffer, 8), QMIO_TIMEOUT);
  EXPECT_EQ(nowMs() - start, 50);
  ASSERT_EQ(control(15, 2), 0);
  start = nowMs();
  EXPECT_EQ(QMIO_devRead(kDev, buffer, 8), QMIO_TIMEOUT);
  EXPECT_EQ(nowMs() - start, 50);
}

TEST_F(SerialPort, CharacterReadPollsEveryTenMilliseconds) {
  lineAt(0, "Z");
  EXPECT_EQ(QMIO_devGetc(kDev), 'Z');
  ASSERT_EQ(control(20, 30), 0);  // 6 polls
  std::int64_t start = nowMs();
  EXPECT_EQ(QMIO_devGetc(kDev), QMIO_TIMEOUT);
  EXPECT_EQ(nowMs() - start, 60);
}

TEST_F(SerialPort, AbortEndsAWaitingReadWithinOnePoll) {
  std::int64_t abortedAt = -1;
  emu->spawn("aborter", 120, [&] {
    QMOS_SleepMillisec(42);
    abortedAt = nowMs();
    control(16, 0);
  });
  char buffer[8];
  EXPECT_EQ(QMIO_devRead(kDev, buffer, 8), 0);
  ASSERT_GE(abortedAt, 0);
  EXPECT_LE(nowMs() - abortedAt, 5);
  EXPECT_EQ(port().abortFlag, 0);
}

// The Modbus ports flush as they set the port up, before their first read.
TEST_F(SerialPort, AFlushWithNoReadWaitingLeavesTheNextReadWhole) {
  ASSERT_EQ(control(16, 0), 0);
  ASSERT_EQ(control(20, 100), 0);
  lineAt(30000, "ab");
  EXPECT_EQ(read(8), "ab");
  ASSERT_EQ(control(15, 2), 0);
  ASSERT_EQ(control(26, 'c'), 0);
  ASSERT_EQ(control(16, 0), 0);
  lineAt(30000, "cd");
  EXPECT_EQ(read(8), "cd");
}

// What a line read held back after a line end is input that came before the flush.
TEST_F(SerialPort, AFlushForgetsWhatALineReadHeldBack) {
  ASSERT_EQ(control(4, 1), 0);
  ASSERT_EQ(control(20, 100), 0);
  lineAt(0, "AB\rCD");
  EXPECT_EQ(read(64), "AB\n");
  ASSERT_EQ(control(16, 0), 0);
  lineAt(30000, "EF\r");
  EXPECT_EQ(read(64), "EF\n");
}

TEST_F(SerialPort, BadReadArgumentsAreRefused) {
  char buffer[4];
  EXPECT_EQ(QMIO_devRead(kDev, buffer, 0), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devRead(kDev, nullptr, 4), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devWrite(kDev, nullptr, 4), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devWrite(kDev, buffer, -1), QMIO_REFUSED);
}

// ---- frame mode ----

TEST_F(SerialPort, FrameReadReturnsAFrameOnceTheLineWasSilentForTheGap) {
  ASSERT_EQ(control(15, 2), 0);
  ASSERT_EQ(control(26, 0x11), 0);
  ASSERT_EQ(control(0, 8), 0);  // 9600 8N1: gap 3646 us
  ASSERT_EQ(port().gap, 3646u);
  const std::int64_t t0 = emu->nowNs() / 1000;
  // Another slave's request, in two pieces closer than the gap: dropped whole.
  lineAt(1000, std::string("\x22\x03\x00", 3));
  lineAt(3000, std::string("\x00\x00\x01", 3));
  // Ours, also in two pieces; the read may take it only 3646 us after its last character.
  lineAt(20000, std::string("\x11\x03\x00", 3));
  lineAt(22000, std::string("\x00\x00\x01", 3));
  std::string frame = read(64);
  EXPECT_EQ(frame, std::string("\x11\x03\x00\x00\x00\x01", 6));
  std::int64_t doneUs = emu->nowNs() / 1000 - t0;
  EXPECT_GT(doneUs, 22000 + 3646);
  EXPECT_LE(doneUs, 22000 + 3646 + 5000);
}

TEST_F(SerialPort, FrameThatBeginsWithAnotherCharacterNeverReachesARead) {
  ASSERT_EQ(control(15, 2), 0);
  ASSERT_EQ(control(26, 0x11), 0);
  ASSERT_EQ(control(20, 100), 0);
  lineAt(1000, std::string("\x05\x11\x11", 3));
  EXPECT_EQ(read(64), "result " + std::to_string(QMIO_TIMEOUT));
  // After a silence longer than the gap, a frame that begins with it does.
  lineAt(1000, std::string("\x11\x05", 2));
  EXPECT_EQ(read(64), std::string("\x11\x05", 2));
}

TEST_F(SerialPort, LineModeKeepsEveryCharacter) {
  ASSERT_EQ(control(26, 0x11), 0);
  lineAt(0, "xyz");
  EXPECT_EQ(read(64), "xyz");
}

// ---- writes and the client on the far side ----

struct Client {
  int fd = -1;
  Client() {
    fd = ::open(vx::serialPortPath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    drain();
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  void drain() {
    char junk[256];
    while (fd >= 0 && ::read(fd, junk, sizeof junk) > 0) {
    }
  }
  // Reads until `count` bytes came or the line stayed quiet for two real seconds.
  std::string take(std::size_t count) {
    std::string got;
    vx::runOffCpu([&] {
      while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        char b[256];
        ssize_t n = ::read(fd, b, std::min(sizeof b, count - got.size()));
        if (n <= 0) break;
        got.append(b, static_cast<std::size_t>(n));
      }
    });
    return got;
  }
  void send(const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
};

TEST_F(SerialPort, WriteLineEndsGoOutFromACopyOfTheCallersBuffer) {
  ASSERT_NE(vx::serialPortPath()[0], '\0');
  Client client;
  ASSERT_GE(client.fd, 0);
  struct Case {
    int mode, lineEnd;
    const char* expected;
  };
  const Case cases[] = {{1, 3, "ab\r\n"}, {1, 2, "ab\r"}, {1, 1, "abc"}, {2, 3, "abc"}};
  for (Case c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_EQ(control(15, c.mode), 0);
    ASSERT_EQ(control(7, c.lineEnd), 0);
    char buffer[4] = {'a', 'b', 'c', '#'};
    ASSERT_EQ(QMIO_devWrite(kDev, buffer, 3), 0);
    EXPECT_EQ(client.take(std::strlen(c.expected)), c.expected);
    EXPECT_EQ(std::string(buffer, 4), "abc#");
  }
  EXPECT_EQ(ttyWriteError, 0u);
}

TEST_F(SerialPort, DisplayCodesPutCursorCharactersOnTheLine) {
  Client client;
  ASSERT_GE(client.fd, 0);
  struct Case {
    int code;
    std::intptr_t v, w;
    std::string sent;
  };
  const Case cases[] = {{11, 5, 1, "\xC5"},       {12, 0, 0, "\x01"},      {13, 3, 0, "\x0E"},
                        {19, 2, 10, "\x8A\x82"}, {19, 2, 60, "\xCA\xC2"}, {11, -1, -1, "\x3F"}};
  for (const Case& c : cases) {
    ASSERT_EQ(control(c.code, c.v, c.w), 0);
    EXPECT_EQ(client.take(c.sent.size()), c.sent) << c.code;
  }
}

TEST_F(SerialPort, EchoSendsReceivedCharactersBack) {
  Client client;
  ASSERT_EQ(control(6, 2), 0);
  lineAt(0, "hi");
  EXPECT_EQ(read(8), "hi");
  EXPECT_EQ(client.take(2), "hi");
}

struct SerialClient : SerialPort {
  void SetUp() override {
    pacing = 1.0;  // the client is a host program: time-outs run at its pace
    boot();
  }
};

TEST_F(SerialClient, ExchangesLinesAndFramesWithARealClient) {
  Client client;
  ASSERT_GE(client.fd, 0);
  std::string reply, frameReply;
  vx::SEM_ID done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  vx::SEM_ID framing = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  emu->spawn("client", 50, [&] {
    client.send("PING\r");
    reply = client.take(6);
    vx::semTake(framing, vx::WAIT_FOREVER);
    client.send(std::string("\x11\x03\x00\x00\x00\x01\x87\x5A", 8));
    frameReply = client.take(7);
    vx::semGive(done);
  });
  ASSERT_EQ(control(4, 1), 0);
  ASSERT_EQ(control(20, 3000), 0);
  EXPECT_EQ(read(64), "PING\n");
  ASSERT_EQ(QMIO_devWrite(kDev, "PONG\n", 5), 0);
  // Modbus RTU: frame mode with this slave's address.
  ASSERT_EQ(control(15, 2), 0);
  ASSERT_EQ(control(26, 0x11), 0);
  vx::semGive(framing);
  EXPECT_EQ(read(64), std::string("\x11\x03\x00\x00\x00\x01\x87\x5A", 8));
  const char answer[] = "\x11\x03\x02\x00\x2A\x39\x80";
  ASSERT_EQ(QMIO_devWrite(kDev, answer, 7), 0);
  ASSERT_EQ(vx::semTake(done, 10'000), vx::OK);
  EXPECT_EQ(reply, "PONG\r\n");
  EXPECT_EQ(frameReply, std::string(answer, 7));
}

// ---- end ----

TEST_F(SerialPort, DeleteDevsClosesThePortAndLaterCallsFindNoRecord) {
  DeleteDevs();
  EXPECT_EQ(VXpram1, nullptr);
  EXPECT_EQ(vx::serialLineSettings().opens, 0);
  EXPECT_EQ(control(20, 0), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devWrite(kDev, "x", 1), QMIO_REFUSED);
  // And a new init starts afresh.
  ASSERT_EQ(QMIO_devInit(kDev), 0);
  EXPECT_EQ(vx::serialLineSettings().opens, 1);
}

TEST_F(SerialPort, AnUnopenedKindStopsAfterTheSemaphores) {
  ASSERT_NO_FATAL_FAILURE(reinitUnopened());
  EXPECT_NE(port().rdMutex, 0u);
  EXPECT_EQ(port().inHandle, -1);
  devtab[kDev].kind = kDevSerialOff;
  std::int64_t start = nowMs();
  EXPECT_EQ(QMIO_devPutc(kDev, 'x'), QMIO_REFUSED);
  EXPECT_EQ(nowMs() - start, 100);
}

}  // namespace
