// The objects of networks B and C that their supervision writes at each open: the producer
// heartbeat time (0x1017) and the identity (0x1018). Their dictionaries take them with the
// set-up of those networks.
#pragma once
#include <cstdint>

#include "canopen/canopen_sdo.h"

extern std::uint16_t ProducerHeartbeatTimeB, ProducerHeartbeatTimeC;
extern IdentityObject IdentityB, IdentityC;
