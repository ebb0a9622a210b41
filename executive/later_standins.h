// Stand-ins for what start and stop call in subsystems not built yet, and in the operating image
// where the emulator does not offer the call. Each goes when its owner arrives; nothing else in
// the executive defines these names.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/canboard.h"
#include "image/mscan.h"
#include "image/accounts.h"
#include "image/vxtypes.h"

// ---- operating image ----
void QMCleanup();
std::int32_t QN_WaitSpi5Sem();
std::int32_t QN_SignalSpi5Sem();
std::int32_t QMLogMsg(const char* text);
std::int32_t intEnable(std::int32_t level);
// The optional dual-redundancy query found by the name "QMGetVornDR".
using QMGetVornDRFn = std::int32_t (*)();

// ---- redundancy ----
extern std::int32_t BackupCpuStatus;      // -1: no usable backup; 0: a compatible one in service
extern std::uint32_t VornDrRuningAlone;   // 0, or kStandbyMarker while standing by
inline constexpr std::uint32_t kStandbyMarker = 0x5354424Eu;  // "STBN"
void VornMFT_ClockSetOff();
void EndRedundant();
std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);
extern std::uint32_t RedundantCpusExpected;  // 0 unless the platform expects a partner
// The queue towards the partner: while a partner is expected and a backup is in service, the
// stand-in keeps the last messages offered to it, so that mirroring can be watched.
struct SysMessage {
  std::uint32_t type, index, value, extra;
};
inline constexpr int kPartnerQueueStandIn = 64;
extern SysMessage PartnerQueueStandIn[kPartnerQueueStandIn];
extern std::uint32_t PartnerQueueStandInCount;  // messages offered since the last clear

// ---- generated with the block start states (the generator does not emit these yet) ----
// The four address octets of the port block behind a UDP device (4, 6 or 7): 1 when the
// application has that port block.
std::int32_t _app_port_octets(std::int32_t device, std::int32_t octets[4]);
