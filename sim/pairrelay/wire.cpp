/*
 * Opens the UDP socket and fills in the loopback address to use with it; nothing is bound or
 * connected here, and without a socket `loopback` stays untouched.
 */
#include "sim/pairrelay/wire.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace sim::pairrelay {

int pairSocket(sockaddr_in& loopback, int port) {
  constexpr int kBufferBytes = 4 << 20;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kBufferBytes, sizeof kBufferBytes);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kBufferBytes, sizeof kBufferBytes);
  loopback = sockaddr_in{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  loopback.sin_port = htons(static_cast<std::uint16_t>(port));
  return fd;
}

}  // namespace sim::pairrelay
