// The plant network that the controller's sockets are on: where an endpoint the controller names
// reaches the host, and by which name the controller knows a host endpoint. Shared by the files
// of image/ only.
#pragma once
#include <netinet/in.h>

#include <cstdint>

namespace vx::plantnet {

// The endpoints off the map that a datagram socket received from lately, as the host saw them.
// Whoever sent to one of the controller's sockets was put there by the host, wherever it is, and
// is answered there. A few suffice: an answer follows its request. A mapped sender is answered
// through the map alone, so that it falls silent with its entry.
class Senders {
 public:
  void note(const sockaddr_in& from);
  bool has(const sockaddr_in& to) const;

 private:
  static constexpr int kKept = 8;
  std::uint64_t kept_[kKept] = {};  // address << 16 | port, 0: none
  int next_ = 0;
};

// The host endpoint that a connection or datagram to `to` goes to; false when `to` is a silent
// address of the plant, which nothing on the host stands for. An unmapped sender in `answering`
// is reached as it is.
bool route(const sockaddr_in& to, sockaddr_in* host, const Senders* answering = nullptr);

// The plant endpoint mapped to a host endpoint, or the host endpoint itself.
sockaddr_in plantName(const sockaddr_in& host);

bool isLoopback(const sockaddr_in& a);

}  // namespace vx::plantnet
