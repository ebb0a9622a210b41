// Where a bind to "any address" listens: the host program's listen address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "image/emulator.h"
#include "image/sockets.h"
#include "tests/support/loopback.h"

namespace {

std::string boundAddress(int s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

int bindAny(int type) {
  const int s = vx::socket(vx::kAfInet, type, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  return vx::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == vx::OK ? s : -1 - s;
}

// The host alone unless the host program says otherwise (no test listens beyond the loopback).
TEST(ListenAddress, AnyAddressTakesTheHostProgramsChoice) {
  const struct {
    const char* setting;  // nullptr: the default
    const char* bound;
  } cases[] = {{nullptr, "127.0.0.1"}, {"127.0.0.2", "127.0.0.2"}};
  for (const auto& k : cases) {
    vx::EmulatorConfig cfg;
    if (k.setting != nullptr) cfg.listenAddress = k.setting;
    vx::Emulator emu(cfg);
    for (int type : {vx::kSockStream, vx::kSockDgram}) {
      const int s = bindAny(type);
      ASSERT_GE(s, 0) << k.bound;
      EXPECT_EQ(boundAddress(s), k.bound);
      vx::sockClose(s);
    }
  }
  vx::EmulatorConfig bad;
  bad.listenAddress = "nowhere";
  vx::Emulator emu(bad);
  const int refused = bindAny(vx::kSockStream);
  EXPECT_LT(refused, 0);
  vx::sockClose(-1 - refused);
}

}  // namespace
