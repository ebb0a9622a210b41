// The trend log's block. The trend runtime (logs/) publishes its state into the outputs every
// 160 ms and reads the enable and the requested length; the block computes nothing in a pass.
// The B_ and C_ companions of each output belong to the display and are never written.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

void publishedByTheTrendLog(const BlockFrame&) {}

constexpr FieldDef kTrendLog[] = {
    out("COLLECTING", Bool), out("BUF_FULL", Bool),   out("PRINTING", Bool),   out("P_ERROR", Bool),
    out("CFG_ERROR", Bool),  out("CFG_ID", String),   out("ACTUAL_MEM", Int),  out("MAX_SEC", Int),
    out("ANALOG_CNT", Int),  out("INT_CNT", Int),     out("BOOL_CNT", Int),    out("CONTINUING", Bool),
    in("B_ENABLE", Bool),    in("REQ_SEC", Int),
    out("B_COLLING", Bool),  out("C_COLLING", Bool),  out("B_BUF_FULL", Bool), out("C_BUF_FULL", Bool),
    out("B_PRINTING", Bool), out("C_PRINTING", Bool), out("B_P_ERROR", Bool),  out("C_P_ERROR", Bool),
    out("B_CFG_ERR", Bool),  out("C_CFG_ERR", Bool),  out("B_CFG_ID", Bool),   out("C_CFG_ID", Bool),
    out("B_ACT_MEM", Bool),  out("C_ACT_MEM", Bool),  out("B_MAX_SEC", Bool),  out("C_MAX_SEC", Bool),
    out("B_ANA_CNT", Bool),  out("C_ANA_CNT", Bool),  out("B_INT_CNT", Bool),  out("C_INT_CNT", Bool),
    out("B_BOOL_CNT", Bool), out("C_BOOL_CNT", Bool),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "TREND_DLOG", .fields = kTrendLog, .step = publishedByTheTrendLog},
};

}  // namespace

std::span<const BlockTypeDef> trendLogTypes() { return kTypes; }
