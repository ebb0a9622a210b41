#include "redundancy/redlayer.h"

#include "executive/redundancylink.h"

std::uint32_t ExpectSyncMessage = 0;
SysMessage PartnerQueueStandIn[kPartnerQueueStandIn];
std::uint32_t PartnerQueueStandInCount = 0;

std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  if (RedundantCpusExpected != 0 && BackupCpuStatus == 0)
    PartnerQueueStandIn[PartnerQueueStandInCount++ % kPartnerQueueStandIn] = {type, index, value, extra};
  return 1;
}

namespace {

void networkIdle() { ExpectSyncMessage = 0; }

}  // namespace

void InstallRedundancyLayer() {
  RedundancyHooks hooks;
  hooks.networkIdle = networkIdle;
  hooks.send = SendVornRedMessage;
  InstallRedundancyHooks(hooks);
}
