/*
 * Translates between the endpoints the controller names and those the host reaches, through the
 * kernel's peerMap. mapPeer edits that map, route reads it forwards and plantName backwards, each
 * under netMu. Without a kernel, addresses pass through unchanged and mapPeer does nothing.
 */
#include "image/plantnet.h"

#include <arpa/inet.h>

#include <mutex>

#include "image/kernel_core.h"
#include "image/sockets.h"

namespace vx {
namespace plantnet {
namespace {

NetEndpoint endpointOf(const sockaddr_in& a) { return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

sockaddr_in addressOf(const NetEndpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.address);
  a.sin_port = htons(static_cast<std::uint16_t>(e.port));
  return a;
}

}  // namespace

bool isLoopback(const sockaddr_in& a) { return (ntohl(a.sin_addr.s_addr) >> 24) == 127; }

namespace {

std::uint64_t keyOf(const sockaddr_in& a) {
  return static_cast<std::uint64_t>(ntohl(a.sin_addr.s_addr)) << 16 | ntohs(a.sin_port);
}

}  // namespace

void Senders::note(const sockaddr_in& from) {
  const std::uint64_t key = keyOf(from);
  // A sender already kept holds its old place, so eight newer ones still push it out.
  if (key == 0 || has(from)) return;
  kept_[next_] = key;
  next_ = (next_ + 1) % kKept;
}

bool Senders::has(const sockaddr_in& to) const {
  const std::uint64_t key = keyOf(to);
  for (std::uint64_t k : kept_)
    if (k != 0 && k == key) return true;
  return false;
}

bool route(const sockaddr_in& to, sockaddr_in* host, const Senders* answering) {
  *host = to;
  Kernel* k = kernelOrNull();
  if (k == nullptr) return true;  // no emulator: a host program's own socket
  {
    std::lock_guard g(k->netMu);
    auto it = k->peerMap.find(endpointOf(to));
    // The map comes first, so an entry redirects even a loopback address.
    if (it != k->peerMap.end()) {
      *host = addressOf(it->second);
      return true;
    }
  }
  // The host itself is the controller's own: its servers and the peers a test runs beside it.
  return isLoopback(to) || k->cfg.hostNetwork || (answering != nullptr && answering->has(to));
}

sockaddr_in plantName(const sockaddr_in& host) {
  Kernel* k = kernelOrNull();
  if (k == nullptr) return host;
  const NetEndpoint seen = endpointOf(host);
  std::lock_guard g(k->netMu);
  // Where several plant endpoints share one host endpoint, the first met gives the name.
  for (const auto& [plant, at] : k->peerMap)
    if (at == seen) return addressOf(plant);
  return host;
}

}  // namespace plantnet

void mapPeer(NetEndpoint plant, NetEndpoint host) {
  Kernel* k = kernelOrNull();
  if (k == nullptr) return;
  std::lock_guard g(k->netMu);
  // A host port of 0 unmaps the plant endpoint.
  if (host.port == 0)
    k->peerMap.erase(plant);
  else
    k->peerMap[plant] = host;
}

}  // namespace vx
