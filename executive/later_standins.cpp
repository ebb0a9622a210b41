/*
 * Gives fixed answers or empty bodies to calls of the operating image, redundancy and generated
 * code. Only SendVornRedMessage keeps data, in a ring for the partner's messages.
 */
#include "executive/later_standins.h"

#include "executive/layertasks.h"
#include "image/sockets.h"

// ---- operating image ----
void QMCleanup() {}
std::int32_t QN_WaitSpi5Sem() { return 0; }
std::int32_t QN_SignalSpi5Sem() { return 0; }
std::int32_t QMLogMsg(const char*) { return 0; }
std::int32_t intEnable(std::int32_t) { return 0; }

// ---- redundancy ----
std::int32_t BackupCpuStatus = -1;
std::uint32_t VornDrRuningAlone = 0;
void VornMFT_ClockSetOff() {}
void EndRedundant() {}
std::uint32_t RedundantCpusExpected = 0;
SysMessage PartnerQueueStandIn[kPartnerQueueStandIn];
std::uint32_t PartnerQueueStandInCount = 0;
std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  // The counter runs on while the index wraps: with 64 slots, the 65th message overwrites slot 0.
  // The result is 1 whether or not the message was kept.
  if (RedundantCpusExpected != 0 && BackupCpuStatus == 0)
    PartnerQueueStandIn[PartnerQueueStandInCount++ % kPartnerQueueStandIn] = {type, index, value, extra};
  return 1;
}

// ---- generated ----
std::int32_t _app_port_octets(std::int32_t, std::int32_t*) { return 0; }
