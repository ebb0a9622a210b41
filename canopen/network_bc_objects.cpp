#include "canopen/network_bc_objects.h"

std::uint16_t ProducerHeartbeatTimeB = 0, ProducerHeartbeatTimeC = 0;
IdentityObject IdentityB, IdentityC;
