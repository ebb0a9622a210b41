// The DRX servo position controllers on network A: the CAN_DRVR block of each DRX sheet (the
// 10 ms message exchange), the two free-running tasks that read the DRX identities and send the
// slow messages, and what the network set-up writes into the blocks at each open. Fields and
// handles are in blocks/drxfields.h.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"
#include "data/wordbindings.h"

inline constexpr int kDrxCount = 4;  // DRX11 .. DRX14

namespace drx {

void step(const BlockFrame& f);
void start(const BlockFrame& f);
void stop(const BlockFrame& f);

// The demand code sent for a demand in percent: -10 .. 110 % onto 0 .. 65535, the nearest code,
// halves going up, clamped at the ends.
std::uint16_t demandCode(float percent);

}  // namespace drx

// Registers the type's code; false when another code holds it.
[[nodiscard]] bool RegisterDrxBlocks();

// The task entries (they never return): the identity reading and the slow messages.
[[noreturn]] void DRX_Tx_Rcv_Identity0(std::intptr_t);
[[noreturn]] void CANOPEN_DRXSlowMsg0(std::intptr_t);

// For the network-A set-up, at each open, DRX i = 0 .. 3 (DRX11 .. DRX14); nothing happens for a
// DRX whose block the application does not place.
bool DrxBlockPlaced(int drx);
std::int32_t DrxNodeId(int drx);  // its NODE_ID, 0 when not placed
// The COB-IDs of its twelve messages, shown in MSG1IDOUT .. MSG12IDOUT.
void DrxShowCobIds(int drx, const std::int32_t (&cobIds)[12]);
// The identity is to be read again: the request set, the identity fields and RD_ID_STAT 0.
void DrxAskIdentity(int drx);

// The word of network A's state that the identity task reads (CNFG_CAN1 DRVRS_NTW.STATE; 2 =
// open), bound by name at start; an application without the network block gets a private word.
extern std::int32_t* DrxNetworkState;
[[nodiscard]] std::int32_t BindDrxWords();
extern const WordTable kDrxWords;
