// A redundant partner expected and in service, for tests of what this controller sends it: its
// messages queue in the partner ring, which nothing empties here, and deliver() hands them as one
// packet to the partner's receive. In one process the receive writes the same store the sender
// holds, so a test that clears the sender's value first reads what the partner got.
#pragma once
#include <cstring>

#include "executive/redundancylink.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornSupport.h"
#include "redundancy/redlayer.h"

namespace support {

struct PartnerInService {
  PartnerInService() {
    InstallRedundancyLayer();
    RedQueueHead = RedQueueTail = 0;
    RedundantCpusExpected = 1;
    BackupCpuStatus = 0;
  }
  ~PartnerInService() {
    RedundantCpusExpected = 0;
    BackupCpuStatus = -1;
    RedQueueHead = RedQueueTail = 0;
  }
  PartnerInService(const PartnerInService&) = delete;
  PartnerInService& operator=(const PartnerInService&) = delete;

  static void deliver() {
    EmptySendVornRedMessage();
    std::memcpy(_VornSendMessageIn, _VornSendMessage + kNetHeader, sizeof _VornSendMessageIn);
    RecvVornRedMessage(sizeof _VornSendMessageIn);
  }
};

}  // namespace support
