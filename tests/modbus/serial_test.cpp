// The serial and datagram transports end to end: RTU over the serial port with a libmodbus RTU
// client, an ASCII exchange written from the protocol's line format, a change of the mode variable
// between the two, and RTU frames in UDP datagrams.
#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "image/serialport.h"
#include "tests/modbus/slave_rig.h"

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

}  // namespace
