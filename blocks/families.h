// The families of block types; each family's file defines its types.
#pragma once
#include <span>

#include "blocks/catalogue.h"

std::span<const BlockTypeDef> unitDelayTypes();
std::span<const BlockTypeDef> nameTypes();
std::span<const BlockTypeDef> listTypes();
std::span<const BlockTypeDef> logicTypes();
std::span<const BlockTypeDef> firstOutTypes();
std::span<const BlockTypeDef> latchListTypes();  // LATCH_AE
std::span<const BlockTypeDef> arithmeticTypes();
std::span<const BlockTypeDef> compareTypes();
std::span<const BlockTypeDef> limiterTypes();
std::span<const BlockTypeDef> sampleHoldTypes();
std::span<const BlockTypeDef> conversionTypes();
std::span<const BlockTypeDef> dynamicTypes();
std::span<const BlockTypeDef> timerTypes();
std::span<const BlockTypeDef> pidTypes();
std::span<const BlockTypeDef> selectionTypes();
std::span<const BlockTypeDef> chartTypes();
std::span<const BlockTypeDef> calculationTypes();
std::span<const BlockTypeDef> ratioLimiterTypes();
std::span<const BlockTypeDef> forcingTypes();         // AO_FORCE, BO_FORCE
std::span<const BlockTypeDef> portStatusTypes();      // P_STAT
std::span<const BlockTypeDef> speedDiffTypes();       // SPEED_DIFF_CALC
std::span<const BlockTypeDef> proportionalTypes();    // PROP
std::span<const BlockTypeDef> customFunctionTypes();  // the `_C_FUNC` bodies
std::span<const BlockTypeDef> nvMemLogTypes();        // NV_MEM_LOG
std::span<const BlockTypeDef> trendLogTypes();        // TREND_DLOG
std::span<const BlockTypeDef> systemInformationTypes();  // SYS_INFO
std::span<const BlockTypeDef> textCompareTypes();     // S_EQ
std::span<const BlockTypeDef> sdoReplyTypes();        // SDO_IVALUE, SDO_AVALUE
// Types whose code a higher folder registers (blocks/deviceblocks.h).
std::span<const BlockTypeDef> deviceTypes();
