// The relays of remote node 5 on network B (BOUT): each block sends its relay's command bit to the
// node through the network B output task, and shows the node's readback of the relay that the
// 20 ms unpacking fills (canopen/networkb.h).
#pragma once
#include <cstdint>

inline constexpr int kRemoteRelays = 16;

// The relay word of node 5's transmit PDO: bit k-1 is relay k's command (its DISPLAY), read as it
// stands; relays whose block has not started read 0.
[[nodiscard]] std::uint16_t RemoteRelayWord();

// Registers the code of BOUT; false when other code holds the type.
[[nodiscard]] bool RegisterRemoteRelayBlock();
