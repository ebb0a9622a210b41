// Stand-ins for platform calls the time-of-day code needs that are not available yet. Each is
// the least that behaves like the real call; replace it with the real one when that exists.
#pragma once
#include "platform/qmosfile.h"

namespace time_standin {

// QMOS_FindSymbol of the platform file layer: the address of an optional platform service, or
// nullptr when the platform does not offer it.
inline void* find_symbol(const char* name) { return QMOS_FindSymbol(name); }

}  // namespace time_standin
