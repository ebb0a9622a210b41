// The datagrams between the pair relay and the controllers on 127.0.0.1. A controller says hello,
// sends its link frames and, at each grant it reached, when its next event falls; the relay hands
// it its partner's frames with the time they arrive and grants the next stretch of time. Times are
// the receiver's own (nanoseconds since its boot).
#pragma once
#include <netinet/in.h>

#include <cstdint>

namespace sim::pairrelay {

enum class Kind : std::uint32_t { Hello = 1, Frame, Idle, Bye, Grant };

struct Message {
  Kind kind;
  std::int32_t unit;
  std::int32_t group;   // Frame: the address group
  std::uint32_t count;  // Grant: the frames sent to this controller so far
  std::int64_t timeNs;  // Frame: sent (to the relay) or arriving (from it); Idle: reached; Grant: until
  std::int64_t nextNs;  // Idle: the next event (INT64_MAX: none)
};

inline constexpr int kMaxDatagram = 2048;

// A UDP socket with room for a whole resynchronisation in flight, and the loopback address with
// `port`; -1 when there is no socket.
int pairSocket(sockaddr_in& loopback, int port);

}  // namespace sim::pairrelay
