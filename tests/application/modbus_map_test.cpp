// The Modbus slave map MOD1 as the application fills it: which value each discrete input and each
// input register carries and with which multiplier, walked row by row against the item wiring the
// generator emits, and what a master reads at a few addresses of the running application.
#include <algorithm>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "blocks/deviceblocks.h"
#include "blocks/slavemapfields.h"
#include "data/appcode.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The map's block as its step sees it: the field pointers the generator wired. The block's own
// code has no part in these tests, so a step that only keeps the frame stands in for it.
BlockFrame mapFrame{nullptr, 0};
// Runs as the step of the map's block and copies the frame it is given into the file-wide
// mapFrame, which the fixture's readers go through. The frame holds pointers to the fields, not
// their values, so a test can change a source, run the movers and read the new value without
// another pass.
void keepFrame(const BlockFrame& f) { mapFrame = f; }

// Values of faster groups reach the 160 ms group through the exchange: the movers carry them.
void moveToSlowGroup() {
  // The first index is the group a value comes from, the second the group it goes to. A pair
  // without a mover holds null and is skipped. The loop stops before kR160, so a source that
  // already lives in that group has to be visible through the field itself. No pass runs here, so
  // the application's logic gets no chance to overwrite a value the test has just set.
  for (int g = 0; g < kR160; ++g)
    if (_rg_movers[g][kR160] != nullptr) _rg_movers[g][kR160]();
}

// The names of a row of the maps: one source, or a range `from` .. `to` whose names differ in a
// single number (kept at the width it is written with).
std::string nthName(const std::string& from, const std::string& to, int n) {
  // A row for a single item leaves `to` empty, and n is then 0 because first equals last. Rows
  // that span several unwritten or fixed items also leave it empty, but the callers deal with
  // those before they ask for a name.
  if (to.empty()) return from;
  // Finds the first character where the names part, then steps back to the start of the number it
  // lies in. The step back matters for LIST_1 .. LIST_16: the two agree until `from` ends, so
  // without it there would be no digits left for std::stoi, which throws on an empty string.
  std::size_t a = 0;
  while (a < from.size() && from[a] == to[a]) ++a;
  while (a > 0 && std::isdigit(static_cast<unsigned char>(from[a - 1]))) --a;
  // The number ends where the digits of `from` end. What follows is kept as the tail, such as
  // "_VORN.BI_VORN" in the names of the contact inputs.
  std::size_t end = a;
  while (end < from.size() && std::isdigit(static_cast<unsigned char>(from[end]))) ++end;
  const std::string digits = from.substr(a, end - a);
  // std::stoi reads base 10, so a leading zero does not turn the number into octal: "01" with n =
  // 15 gives 16.
  std::string number = std::to_string(std::stoi(digits) + n);
  // A leading zero marks a fixed width. From BI_02 with n = 7 the sum 9 is padded to "09", and
  // with n = 8 it is "10" and needs nothing. Numbers written without a leading zero, such as
  // SEL_9, grow to their natural width.
  if (digits[0] == '0')
    while (number.size() < digits.size()) number.insert(0, "0");
  return from.substr(0, a) + number + from.substr(end);
}
// The dot between sheet, block and field is what tells a variable from the table's markers "0",
// "1", "100", "L" and "". A fixed multiplier must therefore be written without a decimal point, or
// it would be looked up as a variable.
bool isName(const std::string& s) { return s.find('.') != std::string::npos; }

// One row covers the items first .. last, both included, and item k takes the name `from` with k -
// first added to its number. The rows follow one another without gap or overlap, which the walk
// relies on when it compares the number of items visited with the length of the table.
struct DiscreteRow {
  // Item numbers count from 1; the address a master uses is one lower.
  int first, last;
  const char* from;  // a source, "0" or "1" for a fixed value, "" for an item nobody writes
  // The name for item `last`, or empty for a single source. nthName uses it just to find which
  // number in the name counts up, so that number has to be the one in `from` plus last - first.
  const char* to;
};
// A source may feed more than one item: SPDC.A02_STEP.SFC_STEP is behind both 68 and 71, and
// CNFG_CHECK.ARM_DISARM.AND behind 194 and 195. Items 52 and 229 name the map's own fields as
// their source, as they are settings and not copies of another sheet's value. In a range such as
// 12 .. 16, item 14 is SEL_43 + 2 = SEL_45.
const DiscreteRow kDiscreteInputs[] = {
    {1, 2, "ALARMS.ANY.SEL_1", "ALARMS.ANY.SEL_2"},
    {3, 3, "ALARMS.ANY.SEL_7", ""},
    {4, 4, "ALARMS.ANY.SEL_9", ""},
    {5, 5, "ALARMS.ANY.SEL_6", ""},
    {6, 6, "ALARMS.ANY.SEL_4", ""},
    {7, 7, "ALARMS.ANY.SEL_13", ""},
    {8, 8, "ALARMS.ANY.SEL_3", ""},
    {9, 9, "ALARMS.ANY.SEL_8", ""},
    {10, 10, "ALARMS.ANY.SEL_10", ""},
    {11, 11, "ALARMS.ANY.SEL_5", ""},
    {12, 16, "ALARMS.ANY.SEL_43", "ALARMS.ANY.SEL_47"},
    {17, 17, "ALARMS.ANY.SEL_60", ""},
    {18, 18, "ALARMS.ANY.SEL_56", ""},
    {19, 19, "ALARMS.ANY.SEL_59", ""},
    {20, 20, "ALARMS.ANY.SEL_57", ""},
    {21, 27, "ALARMS.ANY.SEL_61", "ALARMS.ANY.SEL_67"},
    {28, 29, "ALARMS.ANY.SEL_111", "ALARMS.ANY.SEL_112"},
    {30, 37, "ALARMS.ANY.SEL_30", "ALARMS.ANY.SEL_37"},
    {38, 38, "SIO1.CTC_LTCH.LATCH", ""},
    {39, 39, "SIO1.ALRM_ACKN.ONE_SHOT", ""},
    {40, 40, "ALARMS.ANY_ALM.B_NAME", ""},
    {41, 47, "SHUTDOWNS.ANY.SEL_1", "SHUTDOWNS.ANY.SEL_7"},
    {48, 49, "SHUTDOWNS.ANY.SEL_15", "SHUTDOWNS.ANY.SEL_16"},
    {50, 50, "SHUTDOWNS.ANY.SEL_10", ""},
    {51, 51, "IFACE_MODE.ZED_HEARTBEAT.B_NAME", ""},
    {52, 52, "MOD.MOD1.BR_V_52", ""},
    {53, 54, "SHUTDOWNS.ANY.SEL_13", "SHUTDOWNS.ANY.SEL_14"},
    {55, 56, "SHUTDOWNS.ANY.SEL_8", "SHUTDOWNS.ANY.SEL_9"},
    {57, 58, "SHUTDOWNS.ANY.SEL_17", "SHUTDOWNS.ANY.SEL_18"},
    {59, 59, "SHUTDOWNS.ANY.SEL_27", ""},
    {60, 63, "SHUTDOWNS.ANY.SEL_19", "SHUTDOWNS.ANY.SEL_22"},
    {64, 64, "SHUTDOWNS.ANY_SD.B_NAME", ""},
    {65, 65, "SIO1.MOD1_OS.ONE_SHOT", ""},
    {66, 66, "START.IDLE.OR", ""},
    {67, 68, "SPDC.A01_STEP.SFC_STEP", "SPDC.A02_STEP.SFC_STEP"},
    {69, 69, "SPDC.A07_STEP.SFC_STEP", ""},
    {70, 70, "SPDC.SR__GE_RAT.A_EQUAL", ""},
    {71, 73, "SPDC.A02_STEP.SFC_STEP", "SPDC.A04_STEP.SFC_STEP"},
    {74, 75, "SPDC.A07_STEP.SFC_STEP", "SPDC.A08_STEP.SFC_STEP"},
    {76, 76, "IFACE_OUT_VLV.HP_LSS_SEL_1.B_NAME", ""},
    {77, 77, "MPU_OVRD.OVRD1_OR.OR", ""},
    {78, 78, "MPU_OVRD.MPU2_OVRD.B_SW", ""},
    {79, 79, "IFACE_OUT_SPEED.OST_PERMISSIVE.B_NAME", ""},
    {80, 80, "IFACE_OUT_SPEED.OSPD_TEST_EN.B_NAME", ""},
    {81, 81, "MPU.SPD_GT_MIN.A_COMPARE", ""},
    {82, 82, "IFACE_OUT_START.IN_CRIT.B_NAME", ""},
    {83, 83, "IFACE_OUT_SPEED.RMT_SPD_ENABLED.B_NAME", ""},
    {84, 84, "IFACE_OUT_SPEED.RMT_SPD_ACTIVE.B_NAME", ""},
    {85, 85, "SPD_MESS.RMT_IN_CTL.AND", ""},
    {86, 86, "RMT_ENBL.RMT_SPD_INH.AND", ""},
    {87, 87, "SPD_MESS.SPD_IN_CTRL_DLY.DELAY", ""},
    {88, 88, "SPDC.A06_STEP.SFC_STEP", ""},
    {89, 89, "IFACE_OUT_START.UNIT_STARTED.B_NAME", ""},
    {90, 90, "BI_MUX.GEN_BRKR_CONT.B_NAME", ""},
    {91, 91, "IFACE_IN_SPEED.UTIL_TIE.B_NAME", ""},
    {92, 92, "SPD_SETPT.SYNCH_RATE.OR", ""},
    {93, 93, "SYNC.SYNC_ENABLED.B_NAME", ""},
    {94, 94, "LOAD_SHARE.LS_CTRL.AND", ""},
    {95, 95, "SYNC.SYNC_IH.LATCH1", ""},
    {96, 96, "IFACE_OUT_START.STARTED.B_NAME", ""},
    {97, 97, "IFACE_OUT_LOAD.FREQ_ARMD.B_NAME", ""},
    {98, 98, "FREQ.ISOCH.AND", ""},
    {99, 99, "RESET.RST.ONE_SHOT", ""},
    {100, 100, "IFACE_OUT_CASC.ENABLED.B_NAME", ""},
    {101, 101, "IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME", ""},
    {102, 102, "CASC_MESS.CASC_CTL_DELAY.DELAY", ""},
    {103, 103, "CASC_ENBL.INHIBITED.LATCH1", ""},
    {104, 104, "IFACE_OUT_CASC.RMT_CAS_EN.B_NAME", ""},
    {105, 105, "IFACE_OUT_CASC.REM_CAS_SEL.B_NAME", ""},
    {106, 106, "CASC_MESS.CASC_RMT_DELAY.DELAY", ""},
    {107, 107, "RMT_CAS_EN.RCASC_IH.LATCH1", ""},
    {108, 108, "AI_MUX.IH_ACT1_USED.B_NAME", ""},
    {109, 109, "IFACE_OUT_AUX.AUX_ENABLED.B_NAME", ""},
    {110, 110, "IFACE_OUT_AUX.AUX_IN_CONTROL.B_NAME", ""},
    {111, 111, "AUX_MESS.AUX_INCTRL_DELAY.DELAY", ""},
    {112, 112, "AUX_MESS.IN_CTL_LMT_NC_DELAY.DELAY", ""},
    {113, 113, "AUX_MESS.IN_CTL_LMT_NO_DELAY.DELAY", ""},
    {114, 114, "IFACE_OUT_AUX.INHIBIT.B_NAME", ""},
    {115, 115, "IFACE_OUT_AUX.RMT_AUX_ENABLED.B_NAME", ""},
    {116, 116, "IFACE_OUT_AUX.RMT_AUX_ACTIVE.B_NAME", ""},
    {117, 117, "AUX_MESS.RMT_AUXCTL_DELAY.DELAY", ""},
    {118, 118, "RMT_AUX_EN.INHIBITED.OR", ""},
    {119, 119, "SPDC.A08_STEP.SFC_STEP", ""},
    {120, 120, "IFACE_OUT_EXT.EXT_ENABLED.B_NAME", ""},
    {121, 121, "IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME", ""},
    {122, 122, "IN_CNTL_PID.EXT_PID_CTRL.B_NAME", ""},
    {123, 123, "EXT_ACTIVE.MODBUS_EXT_INH_NOT.NOT", ""},
    {124, 124, "IFACE_OUT_EXT.RMT_EXT_ENABLED.B_NAME", ""},
    {125, 125, "IFACE_OUT_EXT.RMT_EXT_ACTIVE.B_NAME", ""},
    {126, 126, "EXT_MESS.RMT_EXTCTL.AND", ""},
    {127, 127, "RMT_EXT_EN.INHIBITED.OR", ""},
    {128, 128, "IFACE_OUT_RATIO.EXT_PRIO.B_NAME", ""},
    {129, 129, "RATIO_LIM_PRIORITY.EXT_PRIO_ACTIVE.AND", ""},
    {130, 130, "RATIO_LIM_PRIORITY.SPD_PRIO_ACTIVE.AND", ""},
    {131, 131, "RATIO_LIM_PRIORITY.ALLOW_PRIO_CHG.OR", ""},
    {132, 132, "SPDC.A05_STEP.SFC_STEP", ""},
    {133, 133, "SPDC.Z01_STEP.SFC_STEP", ""},
    {134, 134, "LP_LIMTER.LP_RAMP.P_LIM_3", ""},
    {135, 135, "LP_LIMTER.LP_RAMP.P_LIM_1", ""},
    {136, 136, "IFACE_OUT_VLV.LP_LIM_CNTRL.B_NAME", ""},
    {137, 137, "HP_LIMTER.AT_MAX.OR", ""},
    {138, 138, "HP_LIMTER.HP_RAMP.P_LIM_1", ""},
    {139, 139, "IFACE_OUT_VLV.HP_LSS_SEL_2.B_NAME", ""},
    {140, 140, "RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", ""},
    {141, 141, "RMT_LOCAL.ANY_MOD_EN.OR", ""},
    {142, 142, "START.START_PERM.B_NAME", ""},
    {143, 143, "IFACE_OUT_RATIO.MAP_LIMITD.B_NAME", ""},
    {144, 144, "IFACE_OUT_RATIO.MIN_P_LMT.B_NAME", ""},
    {145, 145, "IFACE_OUT_RATIO.MAX_HP_LMT.B_NAME", ""},
    {146, 146, "IFACE_OUT_RATIO.MIN_HP_LMT.B_NAME", ""},
    {147, 147, "IFACE_OUT_RATIO.MAX_LP_LMT.B_NAME", ""},
    {148, 148, "IFACE_OUT_RATIO.MIN_LP_LMT.B_NAME", ""},
    {149, 149, "IFACE_OUT_RATIO.MAX_S_LMT.B_NAME", ""},
    {150, 150, "IFACE_OUT_RATIO.MAX_P_LMT.B_NAME", ""},
    {151, 151, "CNFG_BO.RLY_OUT.B_SW", ""},
    {152, 152, "BO_MUX.ALARM.B_NAME", ""},
    {153, 158, "_ub44.ENERGIZE_CMD.B_NAME", "_ub49.ENERGIZE_CMD.B_NAME"},
    {159, 174, "CNFG_BI.BI_01_VORN.BI_VORN", "CNFG_BI.BI_16_VORN.BI_VORN"},
    {175, 175, "IFACE_IN_AUX.AUX_CTRL_EN.B_NAME", ""},
    {176, 176, "CNFG_CHECK.USE_SYNC.B_NAME", ""},
    {177, 177, "SIO1.USE_ESD1.B_NAME", ""},
    {178, 178, "START.MAN_START.B_NAME", ""},
    {179, 179, "START.AUTO_START.AND", ""},
    {180, 180, "START.SEMI_AUTO.AND", ""},
    {181, 181, "CNFG_CHECK.IDLE_RTD.B_NAME", ""},
    {182, 182, "CNFG_CHECK.AUTO_SEQX.AND", ""},
    {183, 183, "AI_MUX.INLET_PRESS_USED.B_NAME", ""},
    {184, 184, "IFACE_IN_SPEED.USE_RMT_SPD_SP.B_NAME", ""},
    {185, 185, "CNFG_CHECK.USE_LD_SHR.B_NAME", ""},
    {186, 186, "CNFG_DRIVER.HP2_USED.B_NAME", ""},
    {187, 187, "CNFG_CHECK.GEN_SET.B_NAME", ""},
    {188, 188, "IFACE_IN_CASC.USE_CASC.B_NAME", ""},
    {189, 189, "IFACE_IN_CASC.CAS_RMT.B_NAME", ""},
    {190, 190, "IFACE_IN_AUX.USE_AUX.B_NAME", ""},
    {191, 191, "IFACE_IN_AUX.AUX_RMT.B_NAME", ""},
    {192, 192, "RMT_LOCAL.MOD1_ENB.B_NAME", ""},
    {193, 193, "BI_MUX.START_PERM_USED.B_NAME", ""},
    {194, 194, "CNFG_CHECK.ARM_DISARM.AND", ""},
    {195, 195, "CNFG_CHECK.ARM_DISARM.AND", ""},
    {196, 196, "CNFG_CHECK.USE_MPU2.B_NAME", ""},
    {197, 197, "CNFG_OPERATE.USE_LCL_RMT.B_NAME", ""},
    {198, 198, "SIO1.LOCAL_TRIP.B_NAME", ""},
    {199, 199, "CONF_VAL_1.CAS_EN_TRK.AND", ""},
    {200, 200, "DROOP.KW_OK.AND", ""},
    {201, 201, "IFACE_OUT_RATIO.EXTRACTION_ONLY.B_NAME", ""},
    {202, 202, "IFACE_OUT_RATIO.ADMISSION_ONLY.B_NAME", ""},
    {203, 203, "CNFG_EXTRACT.EXT_CTRL_EN.B_NAME", ""},
    {204, 204, "RATIO_LIM_PRIORITY.MAP_LIMIT_HOLD_PRIO.LIST_1", ""},
    {205, 205, "CNFG_EXTRACT.RMT_SP_USED.B_SW", ""},
    {206, 206, "CNFG_EXTRACT.USE_SP_TRACK.B_NAME", ""},
    {207, 207, "0", ""},
    {208, 208, "1", ""},
    {209, 213, "ALARMS.ANY.SEL_38", "ALARMS.ANY.SEL_42"},
    {214, 214, "0", ""},
    {215, 215, "ALARMS.ANY.SEL_14", ""},
    {216, 217, "ALARMS.ANY.SEL_16", "ALARMS.ANY.SEL_17"},
    {218, 218, "ALARMS.ANY.SEL_68", ""},
    {219, 219, "ALARMS.ANY.SEL_20", ""},
    {220, 221, "ALARMS.ANY.SEL_28", "ALARMS.ANY.SEL_29"},
    {222, 223, "SHUTDOWNS.ANY.SEL_23", "SHUTDOWNS.ANY.SEL_24"},
    {224, 224, "0", ""},
    {225, 225, "IFACE_MODE.ZED_HEARTBEAT.B_NAME", ""},
    {226, 226, "IFACE_OUT_START.SD_CLEAR.B_NAME", ""},
    {227, 227, "LOAD_LIM.ACTIVE.B_NAME", ""},
    {228, 228, "LOAD_LIM.ENABLED.B_NAME", ""},
    {229, 229, "MOD.MOD1.BR_V_229", ""},
    {230, 232, "0", ""},
    {233, 233, "SPDC.Z01_STEP.SFC_STEP", ""},
    {234, 240, "0", ""},
    {241, 241, "ALARMS.ANY.SEL_15", ""},
    {242, 243, "ALARMS.ANY.SEL_11", "ALARMS.ANY.SEL_12"},
    {244, 245, "ALARMS.ANY.SEL_18", "ALARMS.ANY.SEL_19"},
    {246, 246, "ALARMS.ANY.SEL_58", ""},
    {247, 253, "ALARMS.ANY.SEL_21", "ALARMS.ANY.SEL_27"},
    {254, 261, "ALARMS.ANY.SEL_48", "ALARMS.ANY.SEL_55"},
    {262, 303, "ALARMS.ANY.SEL_69", "ALARMS.ANY.SEL_110"},
    {304, 305, "0", ""},
    {306, 313, "ALARMS.ANY.SEL_113", "ALARMS.ANY.SEL_120"},
    {314, 315, "SHUTDOWNS.ANY.SEL_11", "SHUTDOWNS.ANY.SEL_12"},
    {316, 327, "SHUTDOWNS.ANY.SEL_29", "SHUTDOWNS.ANY.SEL_40"},
    {328, 331, "CNFG_BI.BI_17_VORN.BI_VORN", "CNFG_BI.BI_20_VORN.BI_VORN"},
    {332, 332, "_ub43.ENERGIZE_CMD.B_NAME", ""},
    {333, 333, "IFACE_OUT_INL.INL_ENABLED.B_NAME", ""},
    {334, 334, "IFACE_OUT_INL.INL_IN_CONTROL.B_NAME", ""},
    {335, 335, "IFACE_OUT_INL.INL_IN_CONTROL.B_NAME", ""},
    {336, 336, "INL_MESS.IN_CTL_LMT_NC_DELAY.DELAY", ""},
    {337, 337, "INL_MESS.IN_CTL_LMT_NO_DELAY.DELAY", ""},
    {338, 338, "IFACE_OUT_INL.INHIBIT.B_NAME", ""},
    {339, 339, "IFACE_OUT_INL.RMT_INL_ENABLED.B_NAME", ""},
    {340, 340, "IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME", ""},
    {341, 341, "INL_MESS.RMT_INLCTL.AND", ""},
    {342, 342, "RMT_INL_EN.INHIBITED.OR", ""},
    {343, 343, "IFACE_IN_INL.INL_CTRL_EN.B_NAME", ""},
    {344, 344, "IFACE_IN_INL.USE_INL.B_NAME", ""},
    {345, 345, "IFACE_IN_INL.INL_RMT.B_NAME", ""},
    {346, 346, "IFACE_OUT_SPEED.RMT_KW_ENABLED.B_NAME", ""},
    {347, 347, "IFACE_OUT_SPEED.RMT_KW_ACTIVE.B_NAME", ""},
    {348, 348, "SPD_MESS.RMT_KW_IN_CTL.AND", ""},
    {349, 349, "RMT_ENBL.RMT_KW_INH.AND", ""},
    {350, 350, "IFACE_IN_SPEED.USE_RMT_KW_SP.B_NAME", ""},
    {351, 351, "AI_MUX.IH_ACT2_USED.B_NAME", ""},
    {352, 353, "RMT_LOCAL.MOD2_ENB.B_NAME", "RMT_LOCAL.MOD3_ENB.B_NAME"},
    {354, 360, "_ub43.OUT_USE_LVL_SW.B_NAME", "_ub49.OUT_USE_LVL_SW.B_NAME"},
    {361, 361, "EXT_MESS.EXT_IN_CTLLMT_NC.DELAY", ""},
    {362, 362, "EXT_MESS.EXT_IN_CTLLMT_NO.DELAY", ""},
    {363, 363, "IFACE_IN_EXT.EXT_CTRL_EN.B_NAME", ""},
    {364, 364, "IFACE_IN_EXT.USE_EXT.B_NAME", ""},
    {365, 365, "IFACE_IN_EXT.EXT_RMT.B_NAME", ""},
    {366, 366, "IFACE_OUT_EXH.EXH_ENABLED.B_NAME", ""},
    {367, 367, "IFACE_OUT_EXH.EXH_IN_CONTROL.B_NAME", ""},
    {368, 368, "IFACE_OUT_EXH.EXH_IN_CONTROL.B_NAME", ""},
    {369, 369, "EXH_MESS.IN_CTL_LMT_NC_DELAY.DELAY", ""},
    {370, 370, "EXH_MESS.IN_CTL_LMT_NO_DELAY.DELAY", ""},
    {371, 371, "IFACE_OUT_EXH.INHIBIT.B_NAME", ""},
    {372, 372, "IFACE_OUT_EXH.RMT_EXH_ENABLED.B_NAME", ""},
    {373, 373, "IFACE_OUT_EXH.RMT_EXH_ACTIVE.B_NAME", ""},
    {374, 374, "EXH_MESS.RMT_EXHCTL.AND", ""},
    {375, 375, "RMT_EXH_EN.INHIBITED.OR", ""},
    {376, 376, "IFACE_IN_EXH.EXH_CTRL_EN.B_NAME", ""},
    {377, 377, "IFACE_IN_EXH.USE_EXH.B_NAME", ""},
    {378, 378, "IFACE_IN_EXH.EXH_RMT.B_NAME", ""},
    {379, 379, "IFACE_OUT_RATIO.MIN_FLW_LMT.B_NAME", ""},
    {380, 380, "IFACE_OUT_RATIO.MODE_XFER_INH.B_NAME", ""},
    {381, 381, "IFACE_OUT_RATIO.ALT_MODE_ENABLED.B_NAME", ""},
    {382, 382, "", ""},
    {383, 383, "IFACE_OUT_RATIO.K_ILLEGAL.B_NAME", ""},
    {384, 384, "IFACE_OUT_RATIO.RATIO_LIM_ACTIVE.B_NAME", ""},
    {385, 385, "CNFG_CAN2.USE_DEG_F.B_NAME", ""},
    {386, 401, "CLVN_OUTS.ZN_BINS.LIST_1", "CLVN_OUTS.ZN_BINS.LIST_16"},
    {402, 417, "_ub138.ENERGIZE_CMD.B_NAME", "_ub153.ENERGIZE_CMD.B_NAME"},
    {418, 507, "CLVN_ALMS.SUMMARY.SEL_1", "CLVN_ALMS.SUMMARY.SEL_90"},
    {508, 509, "SHUTDOWNS.ANY.SEL_25", "SHUTDOWNS.ANY.SEL_26"},
    {510, 510, "SHUTDOWNS.ANY.SEL_28", ""},
    {511, 525, "SHUTDOWNS.ANY.SEL_41", "SHUTDOWNS.ANY.SEL_55"},
    {526, 541, "ALARMS.ANY.SEL_121", "ALARMS.ANY.SEL_136"},
    {542, 542, "IFACE_OUT_EXT_DMD.DMD_IN_CONTROL.B_NAME", ""},
    {543, 543, "IFACE_OUT_EXT_DMD.RMT_DMD_IN_CONTROL.B_NAME", ""},
    {544, 544, "ALARMS.ALM_128.B_ALARM", ""},
    {545, 568, "ALARMS.ANY.SEL_137", "ALARMS.ANY.SEL_160"},
    {569, 570, "", ""},
    {571, 571, "BI_MUX.TTV_C_LIMSW_USED.B_NAME", ""},
    {572, 572, "BI_MUX.TTV_O_LIMSW_USED.B_NAME", ""},
    {573, 573, "START.SD_WARM_ON.B_NAME", ""},
    {574, 574, "_ub61.WARMUP.NOR", ""},
    {575, 575, "TTV_START.FARC_IS_ACTIVE.B_NAME", ""},
    {576, 576, "TTV_START.FARC_INITLZ.B_NAME", ""},
    {577, 577, "TTV_START.TTV_OPENING.B_NAME", ""},
    {578, 578, "TTV_START.FARC_AT_IDLE.B_NAME", ""},
    {579, 579, "TTV_START.FARC_AT_MGOV.B_NAME", ""},
    {580, 580, "TTV_START.XFER_IS_ACTIVE.B_NAME", ""},
    {581, 581, "TTV_START.TTVRAMP_OPEN.B_NAME", ""},
    {582, 582, "_ub61.PST_ACTIV.LATCH", ""},
    {583, 585, "", ""},
};

// As DiscreteRow, with a second source for the multiplier. Value and multiplier are wired
// separately, so the walk checks each of them on its own.
struct RegisterRow {
  int first, last;
  const char* from;  // a value, or "" for an item nobody writes
  const char* to;
  const char* multiplier;  // "L" its own entry of AR_MULTS, "0" or "100" fixed, or a variable
  // The multiplier's name for item `last`, counted up in step with the value: in the row 204 ..
  // 219, item 206 pairs ZN_AINS.LIST_3 with ZN_AI_MODMULT.LIST_3. It stays empty for "L", where
  // the entry number is the item number itself, for fixed multipliers and for single variables.
  const char* multiplierTo;
};
// "L" occurs up to item 249, the last entry of AR_MULTS these tests use; the written items from
// 250 on have the fixed multiplier 100. Items such as 59 and 118 .. 120 carry their own multiplier
// entry as value and 0 as multiplier, so they are wired and still read 0. From 181 to 194 an item
// that serves a multiplier is followed by the value scaled with it.
const RegisterRow kInputRegisters[] = {
    {1, 1, "MESS_CONVERT.ENHTARN_CONT_PARA.A_MUX_N_1", "", "L", ""},
    {2, 3, "VORNTARN_IO.TSS_01.MONITOR", "VORNTARN_IO.TSS_02.MONITOR", "L", ""},
    {4, 4, "MPU.TURB_SPD.A_NAME", "", "L", ""},
    {5, 5, "MOD_SCALE.SPD_PRCT.MULTIPLY", "", "L", ""},
    {6, 6, "MOD_SCALE.SETPT_PRCT.MULTIPLY", "", "L", ""},
    {7, 7, "SPD_CTRL.SPD_SETPT.A_NAME", "", "L", ""},
    {8, 8, "SPD_CTRL.DROOPED_SP.SUBTRACT", "", "L", ""},
    {9, 9, "MOD_SCALE.DROOP_100.MULTIPLY", "", "L", ""},
    {10, 10, "MOD_SCALE.SPD_100.MULTIPLY", "", "L", ""},
    {11, 11, "IFACE_IN_SPEED.MIN_GOV.A_NAME", "", "L", ""},
    {12, 12, "IFACE_OUT_SPEED.SPEED_HOLD.A_NAME", "", "L", ""},
    {13, 13, "IFACE_IN_SPEED.IDLE_1.A_NAME", "", "L", ""},
    {14, 14, "SPDC.RATED_SPD.A_SW", "", "L", ""},
    {15, 15, "IFACE_IN_SPEED.IDLE_1.A_NAME", "", "L", ""},
    {16, 16, "MOD_SCALE.LO_DLY_X.MULTIPLY", "", "L", ""},
    {17, 17, "MOD_SCALE.RT_LO_IDLX.MULTIPLY", "", "L", ""},
    {18, 18, "S_AUTOSTRT.S2.A_NAME", "", "L", ""},
    {19, 19, "IFACE_IN_SPEED.IDLE_2.A_NAME", "", "L", ""},
    {20, 20, "MOD_SCALE.HI_DLY_X.MULTIPLY", "", "L", ""},
    {21, 21, "MOD_SCALE.RT_HI_IDLX.MULTIPLY", "", "L", ""},
    {22, 22, "S_AUTOSTRT.S6.A_NAME", "", "L", ""},
    {23, 23, "SPDC.RATED_SPD.A_SW", "", "L", ""},
    {24, 24, "START.RUN_HRS.DIVIDE", "", "L", ""},
    {25, 25, "TURB_TIME.TRIP_TIME.A_SW", "", "L", ""},
    {26, 26, "MOD_SCALE.CSETPT_SCD.MULTIPLY", "", "L", ""},
    {27, 27, "MOD_SCALE.CASC_100.MULTIPLY", "", "L", ""},
    {28, 28, "MOD_SCALE.CAS_VL_PRC.MULTIPLY", "", "L", ""},
    {29, 29, "MOD_SCALE.CASC_PRCT.MULTIPLY", "", "L", ""},
    {30, 30, "MOD_SCALE.CASC_SCALE.A_NAME", "", "L", ""},
    {31, 31, "MOD_SCALE.CASC_SCD.MULTIPLY", "", "L", ""},
    {32, 32, "MOD_SCALE.RMT_CASC_S.MULTIPLY", "", "L", ""},
    {33, 33, "MOD_SCALE.ASETPT_SCD.MULTIPLY", "", "L", ""},
    {34, 34, "MOD_SCALE.AUX_100.MULTIPLY", "", "L", ""},
    {35, 35, "MOD_SCALE.AUX_VL_PRC.MULTIPLY", "", "L", ""},
    {36, 36, "MOD_SCALE.AUX_PRCT.MULTIPLY", "", "L", ""},
    {37, 37, "MOD_SCALE.AUX_SCALE.A_NAME", "", "L", ""},
    {38, 38, "MOD_SCALE.AUX_SCALED.MULTIPLY", "", "L", ""},
    {39, 39, "MOD_SCALE.RMT_AUX_S.MULTIPLY", "", "L", ""},
    {40, 40, "IFACE_OUT_SPEED.RMT_SPD_INPUT.A_NAME", "", "L", ""},
    {41, 41, "MOD_SCALE.FSP_SCALE_NAME.A_NAME", "", "L", ""},
    {42, 42, "MOD_SCALE.FSP_SCALED.MULTIPLY", "", "L", ""},
    {43, 43, "MOD_SCALE.LD_SHR_S_NAME.A_NAME", "", "L", ""},
    {44, 44, "MOD_SCALE.LD_SHR_SD.MULTIPLY", "", "L", ""},
    {45, 45, "MOD_SCALE.KW_SCALE_NAME.A_NAME", "", "L", ""},
    {46, 46, "MOD_SCALE.KW_SCALED.MULTIPLY", "", "L", ""},
    {47, 47, "MOD_SCALE.VLV_100.MULTIPLY", "", "L", ""},
    {48, 48, "MOD_SCALE.LSS_100.MULTIPLY", "", "L", ""},
    {49, 50, "MOD_SCALE.ACT1_HSS.MULTIPLY", "MOD_SCALE.ACT2_HSS.MULTIPLY", "L", ""},
    {51, 51, "MOD_SCALE.EXT_DMD_100.MULTIPLY", "", "L", ""},
    {52, 52, "MOD_SCALE.EXT_SETPT_SCD.MULTIPLY", "", "L", ""},
    {53, 53, "MOD_SCALE.EXT_100.MULTIPLY", "", "L", ""},
    {54, 54, "MOD_SCALE.EXT_VL_PRC.MULTIPLY", "", "L", ""},
    {55, 55, "MOD_SCALE.EXT_PRCT.MULTIPLY", "", "L", ""},
    {56, 56, "MOD_SCALE.EXT_SCALE.A_NAME", "", "L", ""},
    {57, 57, "MOD_SCALE.EXT_SCALED.MULTIPLY", "", "L", ""},
    {58, 58, "MOD_SCALE.RMT_EXT_S.MULTIPLY", "", "L", ""},
    {59, 59, "MOD.AR_MULTS.LIST_59", "", "0", ""},
    {60, 60, "MOD_SPD_SP.M1_SP.A_LIMITER", "", "L", ""},
    {61, 61, "MOD_SCALE.M1_CAS_SCL.MULTIPLY", "", "L", ""},
    {62, 62, "MOD_SCALE.M1_AUX_SCL.MULTIPLY", "", "L", ""},
    {63, 63, "MOD_SCALE.M1_EXT_SCL.MULTIPLY", "", "L", ""},
    {64, 64, "MOD_SCALE.S_FDBK_100.MULTIPLY", "", "L", ""},
    {65, 65, "MOD_SCALE.P_FDBK_100.MULTIPLY", "", "L", ""},
    {66, 66, "MOD_SCALE.RAT_LIM_HP_100.MULTIPLY", "", "L", ""},
    {67, 67, "MOD_SCALE.RAT_LIM_LP_100.MULTIPLY", "", "L", ""},
    {68, 68, "MOD_SCALE.S_TERM_100.MULTIPLY", "", "L", ""},
    {69, 69, "MOD_SCALE.P_TERM_100.MULTIPLY", "", "L", ""},
    {70, 71, "MESS_CONVERT.EXTTARNE_LIST1.A_MUX_N_1", "MESS_CONVERT.EXTTARNE_LIST2.A_MUX_N_1", "L", ""},
    {72, 77, "MOD_IO.IN1_100.MULTIPLY", "MOD_IO.IN6_100.MULTIPLY", "L", ""},
    {78, 83, "MOD_IO.OUT1_100.MULTIPLY", "MOD_IO.OUT6_100.MULTIPLY", "L", ""},
    {84, 85, "MOD_IO.ACT1_100.MULTIPLY", "MOD_IO.ACT2_100.MULTIPLY", "L", ""},
    {86, 86, "SHUTDOWNS.LAST_TRIP.OUT_1", "", "L", ""},
    {87, 87, "UNITS.KW_UNITS.A_SW", "", "L", ""},
    {88, 93, "MOD_IO_AI.AI_01_LIST_SEL.A_MUX_N_1", "MOD_IO_AI.AI_06_LIST_SEL.A_MUX_N_1", "L", ""},
    {94, 99, "MOD_IO_AO.AO_01_CNFG.A_MUX_N_1", "MOD_IO_AO.AO_06_CNFG.A_MUX_N_1", "L", ""},
    {100, 100, "MOD_IO_BO.RELAY_01_CNFG.A_MUX_N_1", "", "L", ""},
    {101, 103, "MOD_IO_BO.RELAY_02_CNFG_ENH_SW.A_MUX_N_1", "MOD_IO_BO.RELAY_04_CNFG_ENH_SW.A_MUX_N_1", "L", ""},
    {104, 104, "MOD_IO_BO.RELAY_05_CNFG_SW.A_MUX_N_1", "", "L", ""},
    {105, 105, "MOD_IO_BO.RELAY_06_CNFG_ENH_SW.A_MUX_N_1", "", "L", ""},
    {106, 117, "MOD_IO_BI.BI_02_CNFG.A_MUX_N_1", "MOD_IO_BI.BI_13_CNFG.A_MUX_N_1", "L", ""},
    {118, 120, "MOD.AR_MULTS.LIST_118", "MOD.AR_MULTS.LIST_120", "0", ""},
    {121, 121, "MASTER.PART_NUMBER.A_NAME", "", "L", ""},
    {122, 122, "MASTER.REV.A_NAME", "", "L", ""},
    {123, 123, "S_AUTOSTRT.S4.A_NAME", "", "L", ""},
    {124, 124, "IFACE_IN_SPEED.IDLE_3.A_NAME", "", "L", ""},
    {125, 125, "MOD_SCALE.HH_DLY_X.MULTIPLY", "", "L", ""},
    {126, 126, "MOD_SCALE.RT_HH_IDLX.MULTIPLY", "", "L", ""},
    {127, 127, "IFACE_IN_SPEED.MAX_GOV.A_NAME", "", "L", ""},
    {128, 128, "MOD.AR_MULTS.LIST_128", "", "0", ""},
    {129, 129, "MOD_SCALE.IH_SCALE_NAME.A_NAME", "", "L", ""},
    {130, 130, "MOD_MSG.UNITS.OUT_3", "", "L", ""},
    {131, 133, "MOD.AR_MULTS.LIST_131", "MOD.AR_MULTS.LIST_133", "0", ""},
    {134, 134, "FORWARD.SW_DPC_FW.A_SW", "", "L", ""},
    {135, 135, "MOD.AR_MULTS.LIST_135", "", "0", ""},
    {136, 136, "DROOP_SEL.M4DROOPPV.MULTIPLY", "", "L", ""},
    {137, 137, "SPDC.RT_TO_MIN.A_NAME", "", "L", ""},
    {138, 138, "RATE_TIME.LO_HI_COLD.A_NAME", "", "L", ""},
    {139, 139, "RATE_TIME.LO_HI_HOT.A_NAME", "", "L", ""},
    {140, 140, "RATE_TIME.HI_MN_COLD.A_NAME", "", "L", ""},
    {141, 141, "RATE_TIME.HI_MIN_HOT.A_NAME", "", "L", ""},
    {142, 142, "RATE_TIME.HH_MN_COLD.A_NAME", "", "L", ""},
    {143, 143, "RATE_TIME.HH_MIN_HOT.A_NAME", "", "L", ""},
    {144, 144, "MPU.SPD_DRV.MULTIPLY", "", "L", ""},
    {145, 145, "ACCEL.PEAK.A_NAME", "", "L", ""},
    {146, 147, "MOD_IO.IN7_100.MULTIPLY", "MOD_IO.IN8_100.MULTIPLY", "L", ""},
    {148, 149, "MOD_IO_AI.AI_07_LIST_SEL.A_MUX_N_1", "MOD_IO_AI.AI_08_LIST_SEL.A_MUX_N_1", "L", ""},
    {150, 151, "MOD_IO_BO.RELAY_07_SW_SW.A_MUX_N_1", "MOD_IO_BO.RELAY_08_SW_SW.A_MUX_N_1", "L", ""},
    {152, 158, "MOD_IO_BI.BI_14_CNFG.A_MUX_N_1", "MOD_IO_BI.BI_20_CNFG.A_MUX_N_1", "L", ""},
    {159, 159, "MOD_SCALE.INL_SETPT_SCD.MULTIPLY", "", "L", ""},
    {160, 160, "MOD_SCALE.INL_100.MULTIPLY", "", "L", ""},
    {161, 161, "MOD_SCALE.INL_VL_PRC.MULTIPLY", "", "L", ""},
    {162, 162, "MOD_SCALE.INL_PRCT.MULTIPLY", "", "L", ""},
    {163, 163, "MOD_SCALE.INL_SCALE.A_NAME", "", "L", ""},
    {164, 164, "MOD_SCALE.INL_SCALED.MULTIPLY", "", "L", ""},
    {165, 165, "MOD_SCALE.RMT_INL_S.MULTIPLY", "", "L", ""},
    {166, 166, "MOD_SCALE.M1_INL_SCL.MULTIPLY", "", "L", ""},
    {167, 168, "MOD.AR_MULTS.LIST_167", "MOD.AR_MULTS.LIST_168", "0", ""},
    {169, 169, "MOD_SCALE.IHB_SCALE_NAME.A_NAME", "", "L", ""},
    {170, 170, "MOD_MSG.UNITS.OUT_4", "", "L", ""},
    {171, 172, "IFACE_IN_START.RATE_IDLE2_WARM.A_NAME", "IFACE_IN_START.RATE_IDLE3_WARM.A_NAME", "L", ""},
    {173, 173, "IFACE_IN_START.RATE_RATED_WARM.A_NAME", "", "L", ""},
    {174, 174, "IFACE_IN_START.IR_RATE_COLD.A_NAME", "", "L", ""},
    {175, 175, "IFACE_IN_START.IR_RATE_WARM.A_NAME", "", "L", ""},
    {176, 176, "IFACE_IN_START.IR_RATE_HOT.A_NAME", "", "L", ""},
    {177, 177, "AI_MUX.RMT_KW_SP_MODX.A_NAME", "", "L", ""},
    {178, 178, "IFACE_IN_SPEED.RMT_KW_EU.A_NAME", "", "L", ""},
    {179, 180, "MOD.AR_MULTS.LIST_179", "MOD.AR_MULTS.LIST_180", "0", ""},
    {181, 181, "AI_MUX.HP_FDBK_MODX.A_NAME", "", "L", ""},
    {182, 182, "AI_MUX.HP_FDBK.A_NAME", "", "AI_MUX.HP_FDBK_MODX.A_NAME", ""},
    {183, 183, "AI_MUX.HP2_FDBK_MODX.A_NAME", "", "L", ""},
    {184, 184, "AI_MUX.HP2_FDBK.A_NAME", "", "AI_MUX.HP2_FDBK_MODX.A_NAME", ""},
    {185, 185, "AI_MUX.SIG_MON_1_MODX.A_NAME", "", "L", ""},
    {186, 186, "AI_MUX.SIG_MON_1.A_NAME", "", "AI_MUX.SIG_MON_1_MODX.A_NAME", ""},
    {187, 187, "AI_MUX.SIG_MON_2_MODX.A_NAME", "", "L", ""},
    {188, 188, "AI_MUX.SIG_MON_2.A_NAME", "", "AI_MUX.SIG_MON_2_MODX.A_NAME", ""},
    {189, 189, "AI_MUX.SIG_MON_3_MODX.A_NAME", "", "L", ""},
    {190, 190, "AI_MUX.SIG_MON_3.A_NAME", "", "AI_MUX.SIG_MON_3_MODX.A_NAME", ""},
    {191, 191, "AI_MUX.START_TEMP_1_MODX.A_NAME", "", "L", ""},
    {192, 192, "AI_MUX.START_TEMP_1.A_NAME", "", "AI_MUX.START_TEMP_1_MODX.A_NAME", ""},
    {193, 193, "AI_MUX.START_TEMP_2_MODX.A_NAME", "", "L", ""},
    {194, 194, "AI_MUX.START_TEMP_2.A_NAME", "", "AI_MUX.START_TEMP_2_MODX.A_NAME", ""},
    {195, 195, "MOD_SCALE.EXH_SETPT_SCD.MULTIPLY", "", "L", ""},
    {196, 196, "MOD_SCALE.EXH_100.MULTIPLY", "", "L", ""},
    {197, 197, "MOD_SCALE.EXH_VL_PRC.MULTIPLY", "", "L", ""},
    {198, 198, "MOD_SCALE.EXH_PRCT.MULTIPLY", "", "L", ""},
    {199, 199, "MOD_SCALE.EXH_SCALE.A_NAME", "", "L", ""},
    {200, 200, "MOD_SCALE.EXH_SCALED.MULTIPLY", "", "L", ""},
    {201, 201, "MOD_SCALE.RMT_EXH_S.MULTIPLY", "", "L", ""},
    {202, 202, "MOD_SCALE.M1_EXH_SCL.MULTIPLY", "", "L", ""},
    {203, 203, "MOD_SCALE.R_FDBK_100.MULTIPLY", "", "L", ""},
    {204, 219, "CLVN_OUTS.ZN_AINS.LIST_1", "CLVN_OUTS.ZN_AINS.LIST_16", "CLVN_OUTS.ZN_AI_MODMULT.LIST_1", "CLVN_OUTS.ZN_AI_MODMULT.LIST_16"},
    {220, 227, "CLVN_OUTS.ZN_RTDS.LIST_1", "CLVN_OUTS.ZN_RTDS.LIST_8", "_ub106.MOD_MULT.A_NAME", "_ub113.MOD_MULT.A_NAME"},
    {228, 228, "SPDC.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {229, 229, "CASC_SETPT.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {230, 230, "AUX_SETPT.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {231, 231, "EXT_SETPT.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {232, 232, "INL_SETPT.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {233, 233, "EXH_SETPT.RAMP_RATE.A_MUX_HSS", "", "L", ""},
    {234, 234, "CONT_MESS.CNTRL_PARAMTR.OUT_1", "", "L", ""},
    {235, 235, "CONT_MESS_XT.RATLIM_VAL.OUT_1", "", "L", ""},
    {236, 236, "CONT_MESS_XT.MAP_LIMIT_MESSAGE.OUT_1", "", "L", ""},
    {237, 237, "MOD_SCALE.LP.MULTIPLY", "", "L", ""},
    {238, 242, "COND_MON.COUNT_1.A_NAME", "COND_MON.COUNT_5.A_NAME", "L", ""},
    {243, 245, "COND_MON.SEL_TMR_1.A_SW", "COND_MON.SEL_TMR_3.A_SW", "L", ""},
    {246, 246, "COND_MON.PEAK_SPD.A_SW", "", "L", ""},
    {247, 247, "COND_MON.PEAK_ACCEL.A_SW", "", "L", ""},
    {248, 248, "COND_MON.COUNT_11.A_NAME", "", "L", ""},
    {249, 249, "MOD_SCALE.V2LV_100.MULTIPLY", "", "L", ""},
    {250, 250, "IFACE_OUT_VLV.HP_DMD_COIL_A.A_NAME", "", "100", ""},
    {251, 251, "IFACE_OUT_VLV.HP_DMD_COIL_B.A_NAME", "", "100", ""},
    {252, 252, "IFACE_OUT_VLV.LP_DMD_COIL_A.A_NAME", "", "100", ""},
    {253, 253, "IFACE_OUT_VLV.LP_DMD_COIL_B.A_NAME", "", "100", ""},
    {254, 257, "_ub57.DRVR_DMD.AO_FORCE", "_ub60.DRVR_DMD.AO_FORCE", "100", ""},
    {258, 261, "DRX11.CAN_DRVR.POS_RDBK", "DRX14.CAN_DRVR.POS_RDBK", "100", ""},
    {262, 262, "CNFG_TTV.DMD_OUT.A_NAME", "", "100", ""},
    {263, 263, "CNFG_TTV.TTVFDBK.A_SW", "", "100", ""},
    {264, 264, "", "", "", ""},
    {265, 265, "", "", "", ""},
};

// Runs the application with keepFrame as the step of the map's block, so a test sees the wiring
// exactly as the block would get it. SetUp has to register the step, clear the old frame, build
// the application and run a pass in that order; after it the readers below work on the captured
// frame. They are static because the frame is shared by the whole file, while `carries` needs the
// application of the current test.
struct ModbusMap : ::testing::Test {
  // Built in SetUp and not with the fixture, so that keepFrame is registered before the
  // application exists. It outlives TearDown and is destroyed with the fixture.
  std::unique_ptr<AppHarness> app;
  void SetUp() override {
    // Starts from an empty table of device blocks, whatever earlier tests in the same process have
    // registered, as the next line expects its registration to be accepted.
    ClearDeviceBlocks();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read
    // fields through a frame that was not captured.
    ASSERT_EQ(RegisterDeviceBlock(DeviceType::MOD_MAP, {keepFrame, nullptr, nullptr}), DeviceRegistration::Done);
    // The frame is shared between tests. Left as it was, a frame from the test before would
    // satisfy the check at the end of SetUp even if the map's step had not been called this time.
    mapFrame = BlockFrame{nullptr, 0};
    app = std::make_unique<AppHarness>();
    // The map's step belongs to the 160 ms group, so one pass of that group is enough for
    // keepFrame to receive the frame.
    runPasses(*app, kR160, 1);
    ASSERT_NE(mapFrame.field, nullptr);
  }
  // Takes keepFrame out again, so that later tests in the same program do not find it in place of
  // the block's step.
  void TearDown() override { ClearDeviceBlocks(); }

  // Items past the highest one the sheet writes have no field.
  template <EachHandle Item>
  static void* field(int k, Item member) {
    // Items count from 1 and slots from 0, so k must be at least 1. A null result has two causes:
    // the item lies past the frame's last repeat, or it lies within it and has no writer, like
    // discrete input 382. Callers treat both as an item nobody writes.
    return k <= mapFrame.repeat ? mapFrame.slot(member, k - 1) : nullptr;
  }
  // As the block sizes a table: its highest item, or the sheet's count when that is longer.
  template <EachHandle Item>
  static int tableLength(Item member, Field<ValueType::Int> countField) {
    // The count is a field of the block and not of an item, so it is read without an index. If it
    // is not wired it counts as 0 and the highest written item alone decides the length.
    const void* n = mapFrame.slot(countField);
    const int count = n != nullptr ? *static_cast<const std::int32_t*>(n) : 0;
    // Both sides matter. The last discrete input with a source is 582 and the last input register
    // with one is 263, while the tests expect 585 and 265, so the unwritten items at the end are
    // covered by the sheet's count.
    return std::max(highest(member), count);
  }
  // Finds the last item that has a field by going through the whole frame. It must not stop at the
  // first null, because the tables have gaps: 382 has no field and 383 has one. With no field at
  // all the result is 0.
  template <EachHandle Item>
  static int highest(Item member) {
    int count = 0;
    for (int k = 1; k <= mapFrame.repeat; ++k)
      if (field(k, member) != nullptr) count = k;
    return count;
  }
  // Reads the item without a null check, so it may be called just for items that have a source or
  // a fixed value. The walk tests the field first, and the other tests name items that are wired.
  // Any word other than 0 counts as true.
  static bool discrete(int k) { return *static_cast<BoolWord*>(field(k, slavemap::kSlaveMap.discrete)) != 0; }
  // An item nobody writes holds 0.
  static float value(int k) {
    void* v = field(k, slavemap::kSlaveMap.input);
    return v != nullptr ? *static_cast<float*>(v) : 0.0f;
  }
  static float multiplier(int k) {
    // An item without a multiplier field is scaled by 1, so for an unwritten item `served` gets 1
    // times 0 and the master reads 0.
    void* m = field(k, slavemap::kSlaveMap.inputScale);
    return m != nullptr ? *static_cast<float*>(m) : 1.0f;
  }

  // A real source carries into the item when a new value of it reaches the 160 ms group.
  bool carries(const std::string& name, float* item) {
    // Kept so that the source can be put back: the same variable may be behind a later item, as
    // IFACE_IN_SPEED.IDLE_1.A_NAME is behind registers 13 and 15.
    const float old = app->getReal(name);
    // The probe is taken relative to the present value, so an item that is fixed or wired to
    // another source will not match by still holding what it held before.
    const float probe = old + 1234.5f;
    app->setReal(name, probe);
    moveToSlowGroup();
    // An exact comparison is right here, as the value is meant to be copied and not calculated. An
    // item that received a scaled or rounded form of the source would fail.
    const bool seen = *item == probe;
    // Moved again after the restore, so that both the source and the copy in the 160 ms group are
    // back at the old value before the next item is probed.
    app->setReal(name, old);
    moveToSlowGroup();
    return seen;
  }
};

// An input register as a master reads it: value times multiplier as a float32 product, rounded
// half away from zero in double precision, cut to an int32 (saturating) and to its low 16 bits.
std::uint16_t served(float value, float multiplier) {
  // The product is formed in float before anything is widened, so its rounding is part of the
  // result. With 45.67 and 100 the product is 4567 to within float precision, and adding 0.5 and
  // cutting gives 4567 even if it lands slightly below.
  const float p = multiplier * value;
  // NaN fails every comparison below and would reach the conversion to an integer, which C++
  // leaves undefined for it.
  if (std::isnan(p)) return 0;
  // Half is added away from zero and the cast then cuts towards zero: 2.5 becomes 3.0 and gives 3,
  // -2.5 becomes -3.0 and gives -3. The sum needs double: in float, 8388609 + 0.5 cannot be held
  // and would round to 8388610.
  const double q = p >= 0.0f ? static_cast<double>(p) + 0.5 : static_cast<double>(p) - 0.5;
  std::int32_t i = 0;
  // The limits keep the cast defined, since a double outside the int32 range must not be
  // converted. They are not symmetric because the cast cuts: -2147483648.5 still becomes
  // -2147483648, which fits, whereas 2147483648.0 is already one too many.
  if (q >= 2147483648.0)
    i = INT32_MAX;
  else if (q <= -2147483649.0)
    i = INT32_MIN;
  else
    i = static_cast<std::int32_t>(q);
  // Going through uint32 gives the two's complement bits, so -1 is served as 65535. Large values
  // wrap instead of stopping at the register's limit: 70000 is served as 4464, and a product
  // saturated at INT32_MAX as 65535.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(i) & 0xFFFFu);
}

// Flips each source in turn and looks for the change in the item, in both directions, so an item
// that happens to agree with its source at rest does not pass on that alone. Items with a fixed
// value have nothing to flip and are compared once.
TEST_F(ModbusMap, EveryDiscreteInputCarriesItsSourceOrItsFixedValue) {
  EXPECT_EQ(tableLength(slavemap::kSlaveMap.discrete, slavemap::kSlaveMap.discreteCount), 585);
  int rows = 0;
  for (const DiscreteRow& r : kDiscreteInputs) {
    // rows counts items, not table rows. It is stepped in the loop header, so items left early
    // with `continue` are counted as well.
    for (int k = r.first; k <= r.last; ++k, ++rows) {
      SCOPED_TRACE("discrete input " + std::to_string(k));
      const std::string from = r.from;
      void* item = field(k, slavemap::kSlaveMap.discrete);
      if (from.empty()) {
        EXPECT_EQ(item, nullptr);  // nobody writes it
        continue;
      }
      // Fatal, unlike most checks in this walk, because the lines below read through the field.
      ASSERT_NE(item, nullptr);
      if (!isName(from)) {
        EXPECT_EQ(discrete(k), from == "1");
        continue;
      }
      // Item 45 lies in the row 41 .. 47 that starts at SHUTDOWNS.ANY.SEL_1, so it is checked
      // against SEL_5.
      const std::string name = nthName(from, r.to, k - r.first);
      const bool old = app->getBool(name);
      app->setBool(name, !old);
      moveToSlowGroup();
      EXPECT_EQ(discrete(k), !old) << name;
      // Besides checking the way back, this restores the source for other items that share it.
      app->setBool(name, old);
      moveToSlowGroup();
      EXPECT_EQ(discrete(k), old) << name;
    }
  }
  // Compares the items walked with the table's length, so a row left out or entered with a wrong
  // range shows up even when every item that was visited is right.
  EXPECT_EQ(rows, 585);
}

// Uses `carries` twice for a register, once on the value and once on the multiplier, so a register
// with the right value but the multiplier of its neighbour fails. Fixed multipliers are compared
// as numbers, as there is no source to change.
TEST_F(ModbusMap, EveryInputRegisterCarriesItsValueAndMultiplier) {
  EXPECT_EQ(tableLength(slavemap::kSlaveMap.input, slavemap::kSlaveMap.inputCount), 265);
  int rows = 0;
  for (const RegisterRow& r : kInputRegisters) {
    for (int k = r.first; k <= r.last; ++k, ++rows) {
      SCOPED_TRACE("input register " + std::to_string(k));
      const std::string from = r.from;
      auto* item = static_cast<float*>(field(k, slavemap::kSlaveMap.input));
      if (from.empty()) {
        EXPECT_EQ(item, nullptr);  // nobody writes it
        continue;
      }
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(carries(nthName(from, r.to, k - r.first), item)) << nthName(from, r.to, k - r.first);
      const std::string m = r.multiplier;
      auto* scale = static_cast<float*>(field(k, slavemap::kSlaveMap.inputScale));
      ASSERT_NE(scale, nullptr);
      if (m == "L") {
        // The probe goes into the LIST entry, which the map reads, and not into the IN tunable. IN
        // is copied to LIST by a pass, and none runs inside `carries`.
        EXPECT_TRUE(carries("MOD.AR_MULTS.LIST_" + std::to_string(k), scale));
      } else if (isName(m)) {
        // The multiplier's number counts from the start of the row, like the value's: register 222
        // is the third of 220 .. 227 and takes _ub108.MOD_MULT.A_NAME.
        EXPECT_TRUE(carries(nthName(m, r.multiplierTo, k - r.first), scale));
      } else {
        EXPECT_EQ(*scale, std::stof(m));
      }
    }
  }
  EXPECT_EQ(rows, 265);
}

// Every multiplier tunable starts at 1 and is copied to its entry each pass; a register with the
// fixed multiplier 0 reads 0 whatever its tunable holds.
TEST_F(ModbusMap, MultipliersStartAtOneAndTheFixedZeroWins) {
  // Stops at 249 because the registers from 250 on use no entry of the list.
  for (int k = 1; k <= 249; ++k) ASSERT_EQ(app->getReal("MOD.AR_MULTS.LIST_" + std::to_string(k)), 1.0f) << k;
  app->setReal("MOD.AR_MULTS.IN_59", 50.0f);
  app->setReal("MOD.AR_MULTS.IN_4", 10.0f);
  runPasses(*app, kR160, 1);
  EXPECT_EQ(app->getReal("MOD.AR_MULTS.LIST_59"), 50.0f);
  // Register 59 carries its own entry as value, so it holds 50 here and is multiplied by the fixed
  // 0. The check before this one shows that the 50 did arrive, so the 0 comes from the multiplier.
  EXPECT_EQ(served(value(59), multiplier(59)), 0);
  // The counterpart: register 4 takes its own entry, so the same pass has to change its multiplier
  // from 1 to 10.
  EXPECT_EQ(multiplier(4), 10.0f);
}

// Items 52 and 229 are settings of the map itself: tunables the service tool can write, 0 from start,
// served from the next pass on.
TEST_F(ModbusMap, TheTwoSettableDiscreteInputsAreTunables) {
  // The header gives the first and last row of the sheet in the variable table, both included.
  // Names in those rows lack the sheet's prefix, which is why the variable is spelled without
  // "MOD." here.
  const DbugHdrEntry* sheet = sheetHeader("MOD");
  ASSERT_NE(sheet, nullptr);
  for (int item : {52, 229}) {
    const std::string variable = "MOD1.BR_V_" + std::to_string(item);
    SCOPED_TRACE(variable);
    // Stays false if no row of the sheet has the name, so a missing variable fails the same check
    // as one listed as plain.
    bool tunable = false;
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (variable == _dbug_var[r].name) tunable = _dbug_var[r].kind != kKindPlain;
    EXPECT_TRUE(tunable);
    EXPECT_FALSE(discrete(item));
    // Written by sheet and variable name as the service tool does it, not through setBool, so the
    // route a user takes is tested along with the map item.
    serviceWrite(*app, "MOD", variable, true);
    runPasses(*app, kR160, 1);
    EXPECT_TRUE(discrete(item));
    serviceWrite(*app, "MOD", variable, false);
    runPasses(*app, kR160, 1);
    EXPECT_FALSE(discrete(item));
  }
}

// An alarm that latches between two 160 ms passes is served from the next one, as the frame
// boundary copy gives it.
TEST_F(ModbusMap, ALatchedAlarmShowsFromTheNext160msPass) {
  // Both sides start at 0, so the 1 seen later can come from the alarm alone.
  ASSERT_FALSE(app->getBool("ALARMS.ANY.SEL_7"));
  ASSERT_FALSE(discrete(3));
  HeldValues held(*app);
  held.hold("ALARMS.ALM_007.B_ALARM", true);
  // A pass of the 40 ms group is enough for the alarm list to take the held alarm, but it does not
  // bring the value over to the 160 ms group. The list therefore shows 1 while discrete input 3
  // still reads 0.
  runPasses(*app, kR40, 1);
  ASSERT_TRUE(app->getBool("ALARMS.ANY.SEL_7"));
  EXPECT_FALSE(discrete(3)) << "a faster group's value before the frame boundary";
  runPasses(*app, kR160, 1);
  EXPECT_TRUE(discrete(3));
}

// What a master reads at a few addresses (address = item - 1) of the running application.
TEST_F(ModbusMap, ValuesByAddress) {
  // The maximum governor speed is what the percentage at address 4 is taken of, so it has to be
  // set before the passes below.
  enterSpeedEntry(*app, 3, "MAX_GOV", 3780.0f);
  HeldValues held(*app);
  // Held and not just set, because the application calculates this value itself and would replace
  // it during the passes.
  held.hold("MPU.TURB_SPD.A_NAME", 3600.0f);  // as the speed selection gives it
  analogin::remoteValue(*app, 3, 1, 12.34f);
  app->setInt(pinVariable("ZN1_AIO.CNFG_AI_3.AI_MOD_X_C"), 5);  // the channel's "x 100"
  held.hold("_ub57.DRVR_DMD.AO_FORCE", 45.67f);  // a servo demand in percent
  held.hold("IFACE_OUT_VLV.HP_DMD_COIL_A.A_NAME", 45.67f);  // the HP valve demand in percent
  // The scaling pieces run after the map in a pass: their values are served one pass later.
  runPasses(*app, kR160, 2);
  // Turns a master's address into the item number, then applies the register's own multiplier, so
  // each check covers wiring, scaling and rounding together.
  const auto atAddress = [](int address) { return served(value(address + 1), multiplier(address + 1)); };
  EXPECT_EQ(atAddress(3), 3600);  // the turbine speed in whole rpm
  // 3600 / 3780 is 95.238 %, or 9523.8 hundredths, which rounds to 9524.
  EXPECT_EQ(atAddress(4), 9524);  // hundredths of a percent of the maximum governor speed
  // Address 205 is item 206, the third of the row that starts at 204, and so the channel set up
  // above: 12.34 times 100.
  EXPECT_EQ(atAddress(205), 1234);
  // Item 250 has the fixed multiplier 100, so 45.67 % is served as 4567 without any entry of the
  // multiplier list. Address 253 is item 254, the first of the servo demands, and is scaled the
  // same way.
  EXPECT_EQ(atAddress(249), 4567);
  EXPECT_EQ(atAddress(253), 4567);
  // Item 264 has neither a value nor a multiplier field, so this also covers the defaults 0 and 1
  // of the two readers.
  EXPECT_EQ(atAddress(263), 0);  // nobody writes it
  // The fixed discrete inputs, whatever the application does.
  for (int item : {207, 214, 224, 230, 231, 232, 234, 235, 236, 237, 238, 239, 240, 304, 305}) EXPECT_FALSE(discrete(item));
  // The one item in the table with a fixed 1. It shows that the zeros checked above are not just
  // what a map that was left unfilled would read.
  EXPECT_TRUE(discrete(208));
}

}  // namespace
