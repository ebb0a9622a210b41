// ZN_BIN: one discrete input of the remote input node (network B, node 4), for the catalogue
// (blocks/devicetypes.cpp) and for the code canopen/ registers for it (canopen/znbin.h).
#pragma once
#include "blocks/fielddefs.h"

namespace znbin {
using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("ZN_BIN", Bool),
    in("CHAN", Int),
    in("ACTIVE", Bool),
    hidden("PASSES", Int),
};
inline constexpr Field<Bool> kInput = fieldOf(kFields, "ZN_BIN");
inline constexpr Field<Int> kChannel = fieldOf(kFields, "CHAN");   // input 1 .. 16 of the node (a literal)
inline constexpr Field<Bool> kActive = fieldOf(kFields, "ACTIVE");  // the node block's
inline constexpr Field<Int> kPasses = fieldOf(kFields, "PASSES");   // since start, up to 1000
}  // namespace znbin
