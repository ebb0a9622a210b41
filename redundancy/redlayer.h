// Redundancy's part in the executive's start, clock and stop: the least they need until the
// partner link is built. The clock and end calls are left uninstalled (the executive then does
// nothing there); a message offered to the partner is taken, and kept
// in the partner-queue stand-in while a partner is expected and a backup is in service, so that
// mirroring can be watched.
#pragma once
#include <cstdint>

// Nonzero while the partner's sync message is awaited; the network-priority task clears it.
extern std::uint32_t ExpectSyncMessage;

std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);

struct SysMessage {
  std::uint32_t type, index, value, extra;
};
inline constexpr int kPartnerQueueStandIn = 64;
extern SysMessage PartnerQueueStandIn[kPartnerQueueStandIn];
extern std::uint32_t PartnerQueueStandInCount;  // messages offered since the last clear

// Installs redundancy's calls into the executive (executive/redundancylink.h).
void InstallRedundancyLayer();
