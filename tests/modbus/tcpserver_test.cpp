// The Modbus TCP server and the TCP slave ports against a third-party client (libmodbus, and
// mbpoll where installed): every function code and exception, routing by unit id, and clients
// that stay silent or send what cannot be framed.
#include <errno.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/modbus/slave_rig.h"

namespace {

struct TcpServer : SlaveRig {
  void SetUp() override {
    boot(1.0);  // the clients are host programs: time-outs run at their pace
    for (int i = 0; i < 8; ++i) holding[i] = static_cast<std::uint16_t>(100 + i);
    for (int i = 0; i < 16; ++i) inputs[i] = static_cast<std::uint16_t>(0x0100 + i);
    coils[1] = coils[3] = 1;
    discretes[0] = discretes[9] = 1;
    startTcp();
    release();
    hostPort = serverPort();
    ASSERT_GT(hostPort, 0);
  }
  // Clients run off the CPU: they take the listener's port from here, not from the device table.
  int hostPort = -1;
  modbus_t* client(int unit) const {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", hostPort);
    modbus_set_slave(ctx, unit);
    modbus_set_response_timeout(ctx, 3, 0);
    if (modbus_connect(ctx) != 0) {
      modbus_free(ctx);
      return nullptr;
    }
    return ctx;
  }
  static void close(modbus_t* ctx) {
    modbus_close(ctx);
    modbus_free(ctx);
  }
};

TEST_F(TcpServer, EveryFunctionCodeAndTheExceptionsWithLibmodbus) {
  std::uint8_t bits[16] = {}, inBits[16] = {};
  std::uint16_t regs[8] = {}, inRegs[4] = {};
  struct Refusal {
    const char* what;
    int result, error;
  };
  std::vector<Refusal> refusals;
  std::vector<std::uint8_t> oddReply;
  vx::runOffCpu([&] {
    modbus_t* ctx = client(3);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_read_bits(ctx, 0, 5, bits), 5);
    ASSERT_EQ(modbus_read_input_bits(ctx, 0, 10, inBits), 10);
    ASSERT_EQ(modbus_read_registers(ctx, 2, 3, regs), 3);
    ASSERT_EQ(modbus_read_input_registers(ctx, 14, 4, inRegs), 4);  // runs past the end: zeros
    ASSERT_EQ(modbus_write_bit(ctx, 7, 1), 1);
    ASSERT_EQ(modbus_write_register(ctx, 0, 0xBEEF), 1);
    const std::uint8_t many[] = {1, 0, 1, 1};
    ASSERT_EQ(modbus_write_bits(ctx, 10, 4, many), 4);
    const std::uint16_t values[] = {7, 8};
    ASSERT_EQ(modbus_write_registers(ctx, 5, 2, values), 2);

    auto refused = [&](const char* what, int result) { refusals.push_back({what, result, errno}); };
    refused("address past the table", modbus_read_registers(ctx, 8, 1, regs));
    refused("more registers than a read may take", modbus_read_input_registers(ctx, 0, 119, regs));
    refused("an unsupported function", modbus_write_and_read_registers(ctx, 0, 1, values, 0, 1, regs));
    const std::uint8_t odd[] = {3, 0x05, 0x00, 0x01, 0x12, 0x34};  // a coil value neither on nor off
    modbus_send_raw_request(ctx, odd, sizeof odd);
    std::uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH] = {};
    oddReply.assign(reply, reply + std::max(0, modbus_receive_confirmation(ctx, reply)));
    close(ctx);
  });
  EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 5), (std::vector<std::uint8_t>{0, 1, 0, 1, 0}));
  EXPECT_EQ(inBits[0], 1);
  EXPECT_EQ(inBits[9], 1);
  EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 3), (std::vector<std::uint16_t>{102, 103, 104}));
  EXPECT_EQ(std::vector<std::uint16_t>(inRegs, inRegs + 4), (std::vector<std::uint16_t>{0x010E, 0x010F, 0, 0}));
  EXPECT_EQ(coils[7], 1u);
  EXPECT_EQ(holding[0], 0xBEEF);
  EXPECT_EQ((std::vector<std::uint32_t>(coils + 10, coils + 14)), (std::vector<std::uint32_t>{1, 0, 1, 1}));
  EXPECT_EQ(holding[5], 7);
  EXPECT_EQ(holding[6], 8);
  ASSERT_EQ(oddReply.size(), 9u);
  EXPECT_EQ(std::vector<std::uint8_t>(oddReply.begin() + 6, oddReply.end()), (std::vector<std::uint8_t>{3, 0x85, 3}));
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(refusals[0].error, EMBXILADD) << refusals[0].what;
  EXPECT_EQ(refusals[1].error, EMBXILVAL) << refusals[1].what;
  EXPECT_EQ(refusals[2].error, EMBXILFUN) << refusals[2].what;
  for (const Refusal& r : refusals) EXPECT_EQ(r.result, -1) << r.what;
  // Exceptions count as served requests, and as errors with their code.
  EXPECT_EQ(counters[3].served, 12);
  EXPECT_EQ(counters[3].errors, 4);
  EXPECT_EQ(counters[3].code, 3);
  EXPECT_EQ(counters[4].served, 0);
}

// A plant's writes while the unit is in local: answered as taken, stored nowhere, no errors.
TEST_F(TcpServer, WritesWhileTheWriteEnableIsOffAreEchoedStoreNothingAndCountNoError) {
  coilEnable = 0;
  regEnable = 0;
  int bit = 0, outside = 0, reg = 0, bits = 0, regs = 0;
  vx::runOffCpu([&] {
    modbus_t* ctx = client(3);
    ASSERT_NE(ctx, nullptr);
    bit = modbus_write_bit(ctx, 0, 1);
    outside = modbus_write_bit(ctx, 40, 1);  // past the coil table
    reg = modbus_write_register(ctx, 0, 1);
    const std::uint8_t many[] = {1, 1, 1};
    bits = modbus_write_bits(ctx, 4, 3, many);
    const std::uint16_t values[] = {7, 8};
    regs = modbus_write_registers(ctx, 5, 2, values);
    close(ctx);
  });
  EXPECT_EQ(bit, 1);
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(reg, 1);
  EXPECT_EQ(bits, 3);
  EXPECT_EQ(regs, 2);
  EXPECT_EQ((std::vector<std::uint32_t>(coils, coils + 8)), (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ((std::vector<std::uint16_t>(holding, holding + 8)),
            (std::vector<std::uint16_t>{100, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(counters[3].served, 5);
  EXPECT_EQ(counters[3].errors, 0);
  EXPECT_EQ(counters[3].code, 0);
}

TEST_F(TcpServer, EachConnectionGoesToThePortWithItsUnitIdAndAnUnknownUnitIsClosed) {
  int unknown = 0, second = 0;
  std::uint16_t reg = 0;
  vx::runOffCpu([&] {
    modbus_t* nobody = client(9);
    ASSERT_NE(nobody, nullptr);
    unknown = modbus_read_registers(nobody, 0, 1, &reg);
    close(nobody);
    modbus_t* first = client(3);
    modbus_t* other = client(4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(modbus_read_registers(first, 0, 1, &reg), 1);
    second = modbus_read_registers(other, 1, 1, &reg);
    ASSERT_EQ(modbus_read_registers(first, 0, 1, &reg), 1);
    close(first);
    close(other);
  });
  EXPECT_EQ(unknown, -1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(reg, 100);
  EXPECT_EQ(counters[3].served, 2);
  EXPECT_EQ(counters[4].served, 1);
}

// A client that connects and says nothing holds up neither the accept of the next client nor its
// service; one whose header announces a length no Modbus TCP message has is closed alone.
TEST_F(TcpServer, SilentOrUnframableClientsDoNotHoldUpOthers) {
  std::uint16_t reg = 0;
  int served = 0;
  ssize_t badClosed = -2;
  vx::runOffCpu([&] {
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(hostPort);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    int bad = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(bad, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::uint8_t header[] = {0, 1, 0, 0, 0x01, 0x2C, 3, 3, 0, 0, 0, 1};  // 300 bytes announced
    ASSERT_EQ(::send(bad, header, sizeof header, 0), static_cast<ssize_t>(sizeof header));
    modbus_t* ctx = client(3);
    ASSERT_NE(ctx, nullptr);
    served = modbus_read_registers(ctx, 0, 1, &reg);
    pollfd p{bad, POLLIN, 0};
    if (::poll(&p, 1, 3000) > 0) {
      char b[8];
      badClosed = ::recv(bad, b, sizeof b, 0);
    }
    close(ctx);
    ::close(bad);
    ::close(silent);
  });
  EXPECT_EQ(served, 1);
  EXPECT_EQ(reg, 100);
  EXPECT_LE(badClosed, 0);  // closed without a reply
}

// A client that sends many requests at once and reads nothing for a while has room for part of
// the replies only. Whatever it then reads must be whole replies in order: a reply cut short may
// end the connection but never be followed by more bytes. The port serves the next client.
TEST_F(TcpServer, RepliesAClientHasNoRoomForEndTheConnectionRatherThanPutTheStreamOutOfStep) {
  constexpr int kRequests = 400;
  constexpr std::size_t kReply = 6 + 3 + 2 * 118;
  auto request = [](int id) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0, 0, 6,
                                     3, 3, 0, 0, 0, 118};
  };
  auto waitUntil = [](const std::function<bool()>& done, int ms) {
    for (int i = 0; i < ms / 10 && !done(); ++i) QMOS_SleepMillisec(10);
  };
  tcpTimeout = 60.0f;  // an open connection stays open through the waits below
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 2048;
  ASSERT_EQ(::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  sockaddr_in to = loopback(hostPort);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  std::vector<std::uint8_t> sent = request(0);
  ASSERT_EQ(::send(s, sent.data(), sent.size(), MSG_NOSIGNAL), 12);
  waitUntil([&] { return counters[3].served == 1; }, 3000);
  ASSERT_EQ(counters[3].served, 1);
  auto* record = static_cast<SockPortRecord*>(*devtab[2].pram);
  const int sendRoom = 4096;
  ASSERT_EQ(vx::setsockopt(record->socket, vx::kSolSocket, vx::kSoSndBuf, &sendRoom, sizeof sendRoom), vx::OK);
  sent.clear();
  for (int id = 1; id <= kRequests; ++id) {
    const std::vector<std::uint8_t> r = request(id);
    sent.insert(sent.end(), r.begin(), r.end());
  }
  ASSERT_EQ(::send(s, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
  waitUntil([&] { return counters[3].served == kRequests + 1 || portStatus[2] == kPortNoConnection; }, 20000);

  std::vector<std::uint8_t> stream;
  bool closed = false;
  auto drain = [&] {
    std::uint8_t b[4096];
    for (;;) {
      const ssize_t n = ::recv(s, b, sizeof b, MSG_DONTWAIT);
      if (n > 0) {
        stream.insert(stream.end(), b, b + n);
        continue;
      }
      closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      return closed;
    }
  };
  if (!drain()) {
    // One more request: an open connection answers it, after whatever it left cut.
    sent = request(kRequests + 1);
    static_cast<void>(::send(s, sent.data(), sent.size(), MSG_NOSIGNAL));
    waitUntil(drain, 3000);
  }
  ::close(s);
  // Every reply reads the eight holding registers and zeros past the table.
  auto reply = [&](std::size_t id) {
    std::vector<std::uint8_t> r = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0, 0, 239, 3,
                                   3, 236};
    for (int i = 0; i < 8; ++i) r.insert(r.end(), {0, static_cast<std::uint8_t>(100 + i)});
    r.resize(kReply, 0);
    return r;
  };
  std::size_t whole = 0;
  while ((whole + 1) * kReply <= stream.size() &&
         std::equal(stream.begin() + static_cast<long>(whole * kReply),
                    stream.begin() + static_cast<long>((whole + 1) * kReply), reply(whole).begin()))
    ++whole;
  EXPECT_TRUE(closed);
  EXPECT_LT(stream.size() - whole * kReply, kReply) << "after " << whole << " whole replies";
  EXPECT_LT(counters[3].served, kRequests + 1);

  std::uint16_t reg = 0;
  int read = 0;
  vx::runOffCpu([&] {
    modbus_t* ctx = client(3);
    ASSERT_NE(ctx, nullptr);
    read = modbus_read_registers(ctx, 0, 1, &reg);
    close(ctx);
  });
  EXPECT_EQ(read, 1);
  EXPECT_EQ(reg, 100);
}

// libmodbus does not frame diagnostics replies, so this client is a plain socket.
TEST_F(TcpServer, DiagnosticsEchoesAndTenFramesForAnotherUnitCloseTheConnection) {
  ssize_t afterNine = -2, afterTen = -2;
  std::string echo;
  vx::runOffCpu([&] {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(hostPort);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    std::uint8_t request[] = {0, 1, 0, 0, 0, 6, 3, 3, 0, 0, 0, 1};
    ASSERT_EQ(::send(s, request, sizeof request, 0), 12);
    char reply[64];
    pollfd p{s, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    ASSERT_EQ(::recv(s, reply, sizeof reply, 0), 11);
    const std::uint8_t diagnostics[] = {0xAB, 0xCD, 0, 0, 0, 6, 3, 8, 0, 0, 0x12, 0x34};
    ASSERT_EQ(::send(s, diagnostics, sizeof diagnostics, 0), 12);
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    ssize_t n = ::recv(s, reply, sizeof reply, 0);
    echo.assign(reply, static_cast<std::size_t>(n > 0 ? n : 0));
    request[6] = 7;
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(::send(s, request, sizeof request, 0), 12);
      if (i == 8) afterNine = ::poll(&p, 1, 500);  // still open and silent
    }
    if (::poll(&p, 1, 3000) > 0) afterTen = ::recv(s, reply, sizeof reply, 0);
    ::close(s);
  });
  EXPECT_EQ(echo, std::string("\xAB\xCD\x00\x00\x00\x06\x03\x08\x00\x00\x12\x34", 12));
  EXPECT_EQ(afterNine, 0);
  EXPECT_LE(afterTen, 0);
}

// A changed time-out takes effect before the receive after the next request; the device waits the
// whole milliseconds of the seconds in single precision, and a value no wait can have is none.
TEST_F(TcpServer, TheTimeOutReachesTheConnectionInWholeMilliseconds) {
  auto* record = static_cast<SockPortRecord*>(*devtab[2].pram);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->timeout, 5000);
  const struct {
    float seconds;
    std::int32_t ms;
  } cases[] = {{0.7f, 700}, {-1.0f, 0}};
  for (const auto& c : cases) {
    tcpTimeout = c.seconds;
    // The port sees the last client's close only when its wait ends.
    for (int i = 0; i < 300 && portStatus[2] != kPortNoConnection; ++i) QMOS_SleepMillisec(10);
    int served = 0;
    vx::runOffCpu([&] {
      modbus_t* ctx = client(3);
      ASSERT_NE(ctx, nullptr);
      std::uint16_t reg = 0;
      for (int i = 0; i < 2; ++i) served += modbus_read_registers(ctx, 0, 1, &reg);
      close(ctx);
    });
    EXPECT_EQ(served, 2) << c.seconds;
    EXPECT_EQ(record->timeout, c.ms) << c.seconds;
  }
}

TEST_F(TcpServer, MbpollReadsInputRegisters) {
  if (::access("/usr/bin/mbpoll", X_OK) != 0) GTEST_SKIP() << "mbpoll is not installed";
  std::string out;
  vx::runOffCpu([&] {
    std::string command = "/usr/bin/mbpoll -m tcp -a 4 -t 3 -r 1 -c 3 -1 -p " + std::to_string(hostPort) +
                          " 127.0.0.1 2>&1";
    FILE* f = ::popen(command.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char b[256];
    while (std::fgets(b, sizeof b, f) != nullptr) out += b;
    ::pclose(f);
  });
  EXPECT_NE(out.find("[1]: \t256"), std::string::npos) << out;
  EXPECT_NE(out.find("[3]: \t258"), std::string::npos) << out;
  EXPECT_EQ(counters[4].served, 1);
}

}  // namespace

namespace {

// Both TCP ports answer to unit 3, and a UDP port with that address comes first in the table.
TEST_F(TcpServer, TheFirstWaitingTcpPortWithTheUnitIdTakesTheConnection) {
  mr_i[3] = 3;
  mr_i[4] = 7;
  TCPMods[0] = {1, 4, 1};
  TCPMods[1] = {1, 0, 1};
  TCPMods[2] = {1, 2, 3};
  TCPMods[3] = {-1, -1, -1};
  std::uint16_t reg = 0;
  int first = 0, second = 0, third = 0;
  vx::runOffCpu([&] {
    modbus_t* a = client(3);
    modbus_t* b = client(3);
    modbus_t* c = client(3);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    first = modbus_read_registers(a, 0, 1, &reg);
    second = modbus_read_registers(b, 0, 1, &reg);
    modbus_set_response_timeout(c, 1, 0);
    third = modbus_read_registers(c, 0, 1, &reg);  // both ports are serving: closed unanswered
    close(a);
    close(b);
    close(c);
  });
  TCPMods[3] = {-1, -1, -1};
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(third, -1);
  EXPECT_EQ(counters[3].served, 1);
  EXPECT_EQ(counters[4].served, 1);
}

}  // namespace

namespace {

TEST_F(TcpServer, AClientSilentForTwentyOneSecondsIsDisconnectedAndThePortStillWaits) {
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = loopback(hostPort);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  QMOS_SleepMillisec(20500);
  pollfd p{silent, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);  // still connected
  QMOS_SleepMillisec(1000);
  char b[8];
  ssize_t closed = ::poll(&p, 1, 1000) > 0 ? ::recv(silent, b, sizeof b, 0) : -2;
  ::close(silent);
  EXPECT_LE(closed, 0);
  EXPECT_NE(closed, -2);
  EXPECT_EQ(portStatus[2], kPortNoConnection);
  std::uint16_t reg = 0;
  int read = 0;
  vx::runOffCpu([&] {
    modbus_t* ctx = client(3);
    ASSERT_NE(ctx, nullptr);
    read = modbus_read_registers(ctx, 0, 1, &reg);
    close(ctx);
  });
  EXPECT_EQ(read, 1);
}

}  // namespace
