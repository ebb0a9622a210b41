// The plant network of the emulator: a peer unit on the map is reached at its host endpoint and
// known by its plant address; an address off the map is silent, and nothing of it reaches the host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "image/emulator.h"
#include "image/kernel.h"
#include "image/plantnet.h"
#include "image/sockets.h"
#include "tests/support/host_sockets.h"
#include "tests/support/loopback.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

sockaddr_in plant(std::uint32_t address, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

int hostSocket(int type) {
  const int s = ::socket(AF_INET, type, 0);
  sockaddr_in a = loopback(0);
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return s;
}

int kernelSocket(int type) {
  const int s = vx::socket(vx::kAfInet, type, 0);
  sockaddr_in any = plant(INADDR_ANY, 0);
  EXPECT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any), vx::OK);
  return s;
}

// A unit at 192.168.1.20 answers on the host's loopback, as the emulator's configuration maps it;
// one at 10.0.0.5 is mapped while the controller runs, and taken off the map again.
TEST(PlantNetwork, AMappedPeerIsReachedAtItsHostEndpointAndKnownByItsPlantAddress) {
  const int unit = hostSocket(SOCK_DGRAM);
  vx::EmulatorConfig cfg;
  cfg.peerMap = {{{0xC0A80114, 5001}, {kLoopback, boundPort(unit)}}};
  vx::Emulator emu(cfg);
  const int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);  // sends before any bind: on the loopback
  sockaddr_in to = plant(0xC0A80114, 5001);
  ASSERT_EQ(vx::sendto(s, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
  char b[8] = {};
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ASSERT_EQ(::recvfrom(unit, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 4);
  EXPECT_STREQ(b, "ping");
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), kLoopback);
  ASSERT_EQ(::sendto(unit, "pong", 4, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 4);
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  ASSERT_EQ(vx::recvfrom(s, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength), 4);
  EXPECT_EQ(ntohl(sender.sin_addr.s_addr), 0xC0A80114u);
  EXPECT_EQ(ntohs(sender.sin_port), 5001);

  const int listener = hostSocket(SOCK_STREAM);
  ASSERT_EQ(::listen(listener, 2), 0);
  vx::mapPeer({0x0A000005, 502}, {kLoopback, boundPort(listener)});
  const int made = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  to = plant(0x0A000005, 502);
  ASSERT_EQ(vx::connect(made, reinterpret_cast<sockaddr*>(&to), sizeof to), vx::OK);
  const int taken = ::accept(listener, nullptr, nullptr);
  EXPECT_GE(taken, 0);
  vx::mapPeer({0x0A000005, 502}, {kLoopback, 0});
  const int silent = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  int on = 1;
  vx::sockIoctl(silent, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on));
  EXPECT_EQ(vx::connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), EINPROGRESS);
  EXPECT_TRUE(hostsockets::beyondLoopback().empty());
  for (int k : {s, made, silent}) vx::sockClose(k);
  for (int h : {unit, listener, taken}) ::close(h);
}

// The connection is being made and never is: it sends and receives nothing. A datagram is lost on
// the way, whether sent to the address or through a connection to it.
TEST(PlantNetwork, AnAddressOffTheMapIsSilentAndNothingLeavesTheHost) {
  vx::Emulator emu;
  const int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  int on = 1;
  ASSERT_EQ(vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on)), vx::OK);
  sockaddr_in unit = plant(0xC0A80114, 502);
  const int expected[] = {EINPROGRESS, EALREADY, EALREADY};
  for (int e : expected) {
    EXPECT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&unit), sizeof unit), vx::ERROR);
    EXPECT_EQ(vx::errnoGet(), e);
  }
  char b[4] = {};
  EXPECT_EQ(vx::send(s, "x", 1, 0), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), ENOTCONN);
  EXPECT_EQ(vx::recv(s, b, sizeof b, 0), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), EWOULDBLOCK);

  const int d = kernelSocket(vx::kSockDgram);
  const int c = kernelSocket(vx::kSockDgram);
  sockaddr_in peer = plant(0xC0A80114, 5001), everyone = plant(0xFFFFFFFF, 5001);
  EXPECT_EQ(vx::sendto(d, "lost", 4, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 4);
  EXPECT_EQ(vx::sendto(d, "lost", 4, 0, reinterpret_cast<sockaddr*>(&everyone), sizeof everyone), 4);
  ASSERT_EQ(vx::connect(c, reinterpret_cast<sockaddr*>(&peer), sizeof peer), vx::OK);
  EXPECT_EQ(vx::send(c, "lost", 4, 0), 4);
  EXPECT_EQ(hostsockets::beyondLoopback(), std::vector<std::string>{});
  for (int k : {s, d, c}) vx::sockClose(k);
}

// A master off the map that sent the controller a datagram is answered where it is: the sender, and
// no other port or address. Only the routing decision is asked; nothing is sent.
TEST(PlantNetwork, TheSenderOfAReceivedDatagramIsAnsweredOffTheMap) {
  vx::Emulator emu;
  vx::plantnet::Senders received;
  const sockaddr_in master = plant(0xC0000207, 49152);
  sockaddr_in host{};
  EXPECT_FALSE(vx::plantnet::route(master, &host, &received));
  received.note(master);
  ASSERT_TRUE(vx::plantnet::route(master, &host, &received));
  EXPECT_EQ(ntohl(host.sin_addr.s_addr), 0xC0000207u);
  EXPECT_EQ(ntohs(host.sin_port), 49152);
  for (const sockaddr_in& other : {plant(0xC0000207, 49153), plant(0xC0000208, 49152)})
    EXPECT_FALSE(vx::plantnet::route(other, &host, &received));
  // The senders kept are the latest few: a long-gone one is silent again.
  for (std::uint32_t unit = 1; unit <= 8; ++unit) received.note(plant(0xC0000210 + unit, 502));
  EXPECT_FALSE(vx::plantnet::route(master, &host, &received));
}

// A mapped unit is answered through the map only: once off it, its plant address is as silent as
// any other for a socket that heard from it. The datagram socket's connect shows where its answers
// would go without sending any.
TEST(PlantNetwork, AMappedSenderTakenOffTheMapIsNotAnsweredOnTheHostsNetwork) {
  const int unit = hostSocket(SOCK_DGRAM);
  vx::EmulatorConfig cfg;
  cfg.peerMap = {{{0xC0A80114, 5001}, {kLoopback, boundPort(unit)}}};
  vx::Emulator emu(cfg);
  const int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  sockaddr_in own = loopback(0);
  ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&own), sizeof own), vx::OK);
  sockaddr_in at = loopback(boundPort(s));
  ASSERT_EQ(::sendto(unit, "ask", 3, 0, reinterpret_cast<sockaddr*>(&at), sizeof at), 3);
  char b[8] = {};
  sockaddr_in sender{};
  int senderLength = sizeof sender;
  ASSERT_EQ(vx::recvfrom(s, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength), 3);
  ASSERT_EQ(ntohl(sender.sin_addr.s_addr), 0xC0A80114u);
  vx::mapPeer({0xC0A80114, 5001}, {kLoopback, 0});
  EXPECT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&sender), senderLength), vx::OK);
  EXPECT_EQ(hostsockets::beyondLoopback(), std::vector<std::string>{});
  vx::sockClose(s);
  ::close(unit);
}

// The map reads only IPv4 addresses: a socket of another family, or a datagram to an address that
// does not say it is IPv4 (which the host would take as one), is refused, never sent around the map.
TEST(PlantNetwork, WhatTheMapCannotReadIsRefused) {
  vx::Emulator emu(vx::EmulatorConfig{});
  EXPECT_EQ(vx::socket(AF_INET6, vx::kSockDgram, 0), vx::ERROR);
  const int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  sockaddr_in unspecified = plant(0xC0000205, 502);
  unspecified.sin_family = AF_UNSPEC;
  EXPECT_EQ(vx::sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&unspecified), sizeof unspecified), vx::ERROR);
  sockaddr_in unit = plant(0xC0000205, 502);
  EXPECT_EQ(vx::sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&unit), 8), vx::ERROR);
  EXPECT_EQ(hostsockets::beyondLoopback(), std::vector<std::string>{});
  vx::sockClose(s);
}

}  // namespace
