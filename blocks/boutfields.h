// BOUT: one relay of remote relay node 5 on network B, for the catalogue (blocks/devicetypes.cpp)
// and for the code canopen/ registers for it (canopen/remoterelays.h). CHAN (1 .. 16, a literal)
// says which relay of the node the block drives.
#pragma once
#include "blocks/fielddefs.h"

namespace bout {
using namespace fields;

inline constexpr FieldDef kFields[] = {
    out("DISPLAY", Bool), out("RDBK", Bool), in("IN", Bool), in("CHAN", Int), hidden("raw_rdbk", Bool),
};
// The bit the network B output task sends to the node: the command, or 0 while the outputs are
// locked.
inline constexpr Field<Bool> kDisplay = fieldOf(kFields, "DISPLAY");
inline constexpr Field<Bool> kReadbackOff = fieldOf(kFields, "RDBK");  // 1 while the node reports the relay off
inline constexpr Field<Bool> kIn = fieldOf(kFields, "IN");            // the relay channel's energize command
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");
// The relay's bit as the 20 ms unpacking last took it from the node's readback word.
inline constexpr Field<Bool> kRawReadback = fieldOf(kFields, "raw_rdbk");
}  // namespace bout
