// The serial service protocol end to end: the device table's serial port, its pseudo-terminal, and
// a tool on the far side (paced time).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "image/serialport.h"
#include "platform/qmiodev.h"
#include "platform/ttydevice.h"
#include "service/ZqSerial.h"
#include "tests/service/rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a frame without an address byte. The CRC takes the head as it stands on the line but the
// data before escaping: head 0x01 enters it as 0x21, a data byte 0x01 as 0x01, and both are sent
// as 10 21.
Bytes ptyFrame(std::uint8_t head, const Bytes& data) {
  auto escaped = [](std::uint8_t c) { return c == 0x01 || c == 0x03 || c == 0x0D || c == 0x10 || c == 0x11 || c == 0x13; };
  std::uint16_t crc = Crc16RevNext(0xFFFF, escaped(head) ? static_cast<std::uint8_t>(head | 0x20) : head);
  for (std::uint8_t b : data) crc = Crc16RevNext(crc, b);
  Bytes out{0x01};
  auto put = [&](std::uint8_t c) {
    if (escaped(c)) {
      out.push_back(0x10);
      out.push_back(c | 0x20);
    } else {
      out.push_back(c);
    }
  };
  put(head);
  for (std::uint8_t b : data) put(b);
  // The end mark goes out bare, since an escaped one would be data; the CRC bytes after it are
  // escaped again.
  out.push_back(0x03);
  put(static_cast<std::uint8_t>(crc >> 8));
  put(static_cast<std::uint8_t>(crc));
  return out;
}

// Raw mode keeps the terminal layer from echoing frames or acting on bytes such as 0x03, 0x0D,
// 0x11 and 0x13.
struct FarSide {
  int fd = ::open(vx::serialPortPath(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  FarSide() {
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
  }
  ~FarSide() {
    if (fd >= 0) ::close(fd);
  }
  void send(const Bytes& b) { ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Returns fewer bytes than asked once 3 seconds pass without any, so a missing reply fails the
  // comparison instead of hanging the test.
  Bytes take(std::size_t count) {
    Bytes got;
    vx::runOffCpu([&] {
      while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0) break;
        std::uint8_t b[256];
        const ssize_t n = ::read(fd, b, std::min(sizeof b, count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), b, b + n);
      }
    });
    return got;
  }
};

TEST(SerialOverThePty, AToolConnectsAndIsServed) {
  vx::Emulator emu(rig::config(1.0));
  emu.setConsole([](std::string_view) {});
  ASSERT_NE(vx::serialPortPath()[0], '\0');
  QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
  ASSERT_EQ(QMIO_devInit(1), 0);
  AllRgExecutedwMMM = 1;
  ASSERT_EQ(InitializeQuenport(0, 1, 1, 7, 11), 0);
  const ZqSerialPortConfig port{1};
  // The second value is the station address. The frames below carry no address byte, which reaches
  // every station, so 3 never has to match.
  const std::uint16_t parameters[] = {0, 3};
  ASSERT_EQ(QuenportInitSerialPort(&port, parameters), 0);
  pCurZQSerialPort = nullptr;
  FarSide tool;
  ASSERT_GE(tool.fd, 0);

  tool.send(ptyFrame(0x40, {}));
  const Bytes connectReply = ptyFrame(0x60, {0x01, 0x01, 0x00, 0x01, 0x00});
  EXPECT_EQ(tool.take(connectReply.size()), connectReply);
  // The first request after a connect has sequence number 1; its reply has head 0x21, the same
  // number with 0x20 added.
  tool.send(ptyFrame(0x01, {0x50}));
  Bytes protocol{0x00};
  for (char c : std::string("Quenport Classic v2.05")) protocol.push_back(static_cast<std::uint8_t>(c));
  protocol.push_back(0x00);
  const Bytes reply = ptyFrame(0x21, protocol);
  EXPECT_EQ(tool.take(reply.size()), reply);

  EXPECT_EQ(QuenportClose(), 0);
  AllRgExecutedwMMM = 0;
  DeleteDevs();
  QMIO_devRegisterDriver(DevFamily::Serial, DevDriver{});
}

}  // namespace
