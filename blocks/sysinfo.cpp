// The platform's system-information record, the one block `_SYS_INFO` of sheet `_MASTER`. The
// master clock fills it every 5 ms tick, outside every rate group: the words it copies in from the
// platform, the two constants it writes, the alarm reset it copies out, and the processor loads.
// The block computes nothing in a pass and no group runs it (`@None`), so every group reads the
// words as the last tick left them.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

void filledByTheMasterClock(const BlockFrame&) {}

// FAULT is the application's own system-fault flag, which nothing writes; the platform's fault
// word arrives in SYS_FLT.
constexpr FieldDef kSystemInformation[] = {
    out("SYS_FLT", Bool),      out("S_PWD", Bool),        out("C_PWD", Bool),       out("EE_BUSY", Bool),
    out("RG_SLIP", Bool),      out("A_STEP_EN", Bool),    out("TUNELOG_ON", Bool),  out("SYS_ALM", Bool),
    out("ALM_RST", Bool),      out("FAULT", Bool),        out("RG160_LOAD", Int),   out("RG80_LOAD", Int),
    out("RG40_LOAD", Int),     out("RG20_LOAD", Int),     out("RG10_LOAD", Int),    out("RG5_LOAD", Int),
    out("RG1_LOAD", Int),      out("SYS_LOAD", Int),      out("IDLE_TIME", Int),    out("M_TOT_LOAD", Int),
    out("M_TOT_LOAD_C2", Int),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "SYS_INFO", .fields = kSystemInformation, .step = filledByTheMasterClock},
};

}  // namespace

std::span<const BlockTypeDef> systemInformationTypes() { return kTypes; }
