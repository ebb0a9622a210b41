// IPv4 multicast membership and output interface for any UDP socket, on the local address of one
// of the board's Ethernet interfaces.
#include <netinet/in.h>

#include <cstring>

#include "image/kernel.h"
#include "image/board.h"
#include "image/netif.h"
#include "image/sockets.h"
#include "platform/qmiodev.h"
#include "platform/sockdevice.h"

namespace {

// Reads the interface's address as text and converts it to network byte order. On failure the
// caller's address stays untouched.
bool interfaceAddress(std::int32_t interface, in_addr* address) {
  char text[32];
  if (vx::QMIPGet(interface, text, sizeof text) != vx::OK) return false;
  address->s_addr = vx::inet_addr(text);
  return true;
}

// Joining and leaving differ only in the option. The request names one interface by its local
// address, so the stack does not choose one itself.
std::int32_t membership(std::int32_t socket, const char* group, std::int32_t interface, int option) {
  ip_mreq request{};
  if (group == nullptr || !interfaceAddress(interface, &request.imr_interface)) return QMIO_REFUSED;
  request.imr_multiaddr.s_addr = vx::inet_addr(group);
  return vx::setsockopt(socket, vx::kIpProtoIp, option, &request, sizeof request) == vx::OK ? 0 : QMIO_REFUSED;
}

}  // namespace

std::int32_t vxMCastAddMembership(std::int32_t socket, const char* group, std::int32_t interface) {
  return membership(socket, group, interface, vx::kIpAddMembership);
}

std::int32_t vxMCastDropMembership(std::int32_t socket, const char* group, std::int32_t interface) {
  return membership(socket, group, interface, vx::kIpDropMembership);
}

// Selects where the socket's outgoing multicast datagrams leave. Membership governs reception
// only, so a socket that sends and receives needs both settings.
std::int32_t vxMCastSetIF(std::int32_t socket, std::int32_t interface) {
  in_addr address{};
  if (!interfaceAddress(interface, &address)) return QMIO_REFUSED;
  if (vx::setsockopt(socket, vx::kIpProtoIp, vx::kIpMulticastIf, &address, sizeof address) != vx::OK) {
    // The reason is printed here because the caller sees only QMIO_REFUSED.
    vx::printf("setsockopt IP_MULTICAST_IF error: %s\n", std::strerror(vx::errnoGet()));
    return QMIO_REFUSED;
  }
  return 0;
}
