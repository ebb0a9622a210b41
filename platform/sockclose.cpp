/*
 * Drops a connection at once; the linger option must be set before the close.
 */
#include "platform/sockclose.h"

#include "image/sockets.h"

std::int32_t ShutdownSocket(std::int32_t socket) {
  const struct {
    int onoff;
    int seconds;
  } linger{1, 0};
  vx::setsockopt(socket, vx::kSolSocket, vx::kSoLinger, &linger, sizeof linger);
  vx::shutdown(socket, 2);
  return vx::sockClose(socket);
}
