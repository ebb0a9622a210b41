// The plant network that the controller's sockets are on: where an endpoint the controller names
// reaches the host, and by which name the controller knows a host endpoint. Shared by the files
// of image/ only.
#pragma once
#include <netinet/in.h>

namespace vx::plantnet {

// The host endpoint that a connection or datagram to `to` goes to; false when `to` is a silent
// address of the plant, which nothing on the host stands for.
bool route(const sockaddr_in& to, sockaddr_in* host);

// The plant endpoint mapped to a host endpoint, or the host endpoint itself.
sockaddr_in plantName(const sockaddr_in& host);

bool isLoopback(const sockaddr_in& a);

}  // namespace vx::plantnet
