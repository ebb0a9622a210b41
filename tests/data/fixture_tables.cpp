#include "tests/data/fixture_tables.h"

#include <cstdint>

#include "data/appcode.h"

// Sheets, in the order of _dbug_hdr:
//   ACCEL       plain values of each type, a boolean tunable
//   ACCEL_CTRL  real, integer, string and timer tunables (the controller's application has no
//               timer tunable; this one exercises their range records), a lag (LAG_TAU has a side
//               effect), a command input (IN_1 has a side effect), an unsigned word of no group
//   AI_EVENT    holds instance 1 "AI_EVENT.EXH_PRESS"
//   CNFG_CAN1   a sampled tunable and a block whose inputs have percent mappings
//   DRVR_SCALE  the variable that feeds CNFG_CAN1.DRVR_SDS.IN_1
//   IFACE_KB7   holds instance 2 "IFACE_KB7.KB7_UB", which holds instance 3 "...KB7_UB.KB7_DATA"
//   _ub1 _ub2 _ub3   the instances' inner variables
//   _SYS_VARS _APP_VARS   system information

BoolWord mr_b[13];
float mr_r[10];
std::int32_t mr_i[4];
TimeValue mr_t[2];
StoreString mr_c[1];
const std::int32_t NUM_mr_b = 13, NUM_mr_r = 10, NUM_mr_i = 4, NUM_mr_t = 2, NUM_mr_c = 1;

BoolWord up_b[1], dn_b[1];
float up_r[1], dn_r[1];
std::int32_t up_i[1], dn_i[1];
TimeValue up_t[1], dn_t[1];
StoreString up_c[1], dn_c[1];

namespace fixture {
StoreString productName = "Vornbox";
StoreString appName = "6402-1183_a";
StoreString zedDate = "2024/03/19 16:05:12 UTC";
std::int32_t zedProgramCount = 2;
StoreString osVersion = "VxWorks 6.9";
StoreString zedFile1 = "6402-1183_a.104.ZED4";
StoreString zedFile2 = "CONFIG.104.Module";
}  // namespace fixture

const RealTunableRange _an_tune[] = {
    {&mr_r[3], 0.0f, 500.0f},        // ACCEL_CTRL.ACCEL_EN.R_SP_1
    {&mr_r[4], 0.001f, 10000.0f},    // ACCEL_CTRL.ACC_LAG.LAG_TAU (mr_r[5] is its coefficient)
    {&mr_r[8], -1e38f, 1e38f},       // CNFG_CAN1.ACT_RATE.TUNE (sampled)
    {&mr_r[9], 0.0f, 9e20f},         // _ub2.KB7_STAT.TMO
};
const IntTunableRange _int_tune[] = {
    {&mr_i[0], -200, 200},  // ACCEL_CTRL.ACCEL_EN.SEL_IDX
};
const TimerTunableRange _tmr_tune[] = {
    {&mr_t[1], 0, 3600},  // ACCEL_CTRL.ACCEL_EN.HOLD_TM
};
const std::int32_t _numEEATUNE = 4;
const std::int32_t _numEEITUNES = 1;
const std::int32_t _numEETTUNES = 1;

namespace {
// The tables are constant data but their records carry plain pointers.
template <typename T>
void* addr(const T& object) {
  return const_cast<T*>(&object);
}
}  // namespace

const DbugVarEntry _dbug_var[] = {
    {0, 0, 0, 0, nullptr, "", ""},
    // ACCEL 1..6
    {'A', ' ', 0, 0, &mr_r[0], "ACCEL_HOLD.HSS_BUS", "_R10"},
    {'A', ' ', 0, 0, &mr_r[1], "ACCEL_HOLD.LO_LIM_I", "_R10"},
    {'A', ' ', 0, 0, &mr_r[2], "ACCEL_HOLD.HI_LIM_I", "_R10"},
    {'B', ' ', 0, 0, &mr_b[0], "ACCEL_HOLD.SEL_1", "_R10"},
    {'B', '*', 0, 0, &mr_b[1], "ACCEL_HOLD.SEL_2", "_R10"},
    {'T', ' ', 0, 0, &mr_t[0], "ACCEL_TS.TIME", "_R10"},
    // ACCEL_CTRL 7..16
    {'B', ' ', 0, 0, &mr_b[2], "ACCEL_EN.OUT", "_R20"},
    {'A', '*', 0, 0, addr(_an_tune[0]), "ACCEL_EN.R_SP_1", "_R20"},
    {'I', '*', 0, 0, addr(_int_tune[0]), "ACCEL_EN.SEL_IDX", "_R20"},
    {'C', '*', 0, 0, mr_c[0], "ACCEL_EN.A_NAME", "_R20"},
    {'T', '*', 0, 0, addr(_tmr_tune[0]), "ACCEL_EN.HOLD_TM", "_R20"},
    {'A', 'S', 0, 0, addr(_an_tune[1]), "ACC_LAG.LAG_TAU", "_R20"},
    {'A', ' ', 0, 0, &mr_r[6], "ACC_LAG.OUT", "_R20"},
    {'B', ' ', 0, 0, &mr_b[3], "CMD.OUT_1", "_R20"},
    {'B', 'S', 0, 0, &mr_b[4], "CMD.IN_1", "_R20"},
    {'U', ' ', 0, 0, &mr_i[1], "NET_CFG.IP_ADDR", "_RNone"},
    // AI_EVENT 17..18
    {'A', ' ', 0, 0, &mr_r[7], "EXH_SEL.OUT", "_R40"},
    {'B', ' ', 0, 0, &mr_b[5], "EXH_SEL.ALM", "_R40"},
    // CNFG_CAN1 19..22
    {'A', '*', 0, 0, addr(_an_tune[2]), "ACT_RATE.TUNE", "_R80"},
    {'B', ' ', 0, 0, &mr_b[6], "ACT_RATE.EN_ENT_OUT", "_R80"},
    {'B', ' ', 0, 0, &mr_b[7], "DRVR_SDS.IN_1", "_R80"},
    {'B', ' ', 0, 0, &mr_b[8], "DRVR_SDS.IN_4", "_R80"},
    // DRVR_SCALE 23
    {'B', ' ', 0, 0, &mr_b[9], "SDDRV_HP.B_NAME", "_R80"},
    // IFACE_KB7 24
    {'I', ' ', 0, 0, &mr_i[2], "KB7_CNT.OUT", "_R160"},
    // _ub1 25..26
    {'B', ' ', 0, 0, &mr_b[10], "ALARM_LVL1.B_NAME", "_R40"},
    {'B', ' ', 0, 0, &mr_b[11], "USE_SP1.IN", "_R40"},
    // _ub2 27..28
    {'B', ' ', 0, 0, &mr_b[12], "KB7_STAT.OK", "_R160"},
    {'A', '*', 0, 0, addr(_an_tune[3]), "KB7_STAT.TMO", "_R160"},
    // _ub3 29
    {'I', ' ', 0, 0, &mr_i[3], "RX.COUNT", "_R160"},
    // _SYS_VARS 30..31
    {'C', ' ', 0, 0, fixture::productName, "Product Name", ""},
    {'C', ' ', 0, 0, fixture::osVersion, "OsVersion", ""},
    // _APP_VARS 32..37
    {'C', ' ', 0, 0, fixture::appName, "App Name", ""},
    {'I', ' ', 0, 0, &fixture::zedProgramCount, "ZED Program Count", ""},
    {'C', ' ', 0, 0, fixture::zedFile1, "ZEDfile1", ""},
    {'C', ' ', 0, 0, fixture::zedDate, "ZEDfile1 Date", ""},
    {'C', ' ', 0, 0, fixture::zedFile2, "ZEDfile2", ""},
    {'C', ' ', 0, 0, fixture::zedDate, "ZEDfile2 Date", ""},
    {0, 0, 0, 0, nullptr, "", ""},
};
const std::int32_t numDbugVar = sizeof _dbug_var / sizeof _dbug_var[0];

const DbugHdrEntry _dbug_hdr[] = {
    {0, 11, ""},
    {1, 6, "ACCEL"},
    {7, 16, "ACCEL_CTRL"},
    {17, 18, "AI_EVENT"},
    {19, 22, "CNFG_CAN1"},
    {23, 23, "DRVR_SCALE"},
    {24, 24, "IFACE_KB7"},
    {25, 26, "_ub1"},
    {27, 28, "_ub2"},
    {29, 29, "_ub3"},
    {30, 31, "_SYS_VARS"},
    {32, 37, "_APP_VARS"},
    {0, 11, ""},
};
const std::int32_t numDbugHdr = sizeof _dbug_hdr / sizeof _dbug_hdr[0];

const char* const UserBlockNames[] = {
    "AI_EVENT.EXH_PRESS",
    "IFACE_KB7.KB7_UB",
    "IFACE_KB7.KB7_UB.KB7_DATA",
    "",  // a number no instance takes yet: ".X" must not land on it
};
const std::int32_t numUserBlockNames = 4;

const char* const UserBlockOutputMappings[] = {
    "AI_EVENT.EXH_PRESS.USE_SP1_IN _ub1.USE_SP1.IN",
    "AI_EVENT.EXH_PRESS.ALM_LVL1_OUT _ub1.ALARM_LVL1.B_NAME",
    "IFACE_KB7.KB7_UB.KB7_OK _ub2.KB7_STAT.OK",
    "%CNFG_CAN1.DRVR_SDS.IN_1 DRVR_SCALE.SDDRV_HP.B_NAME",
    "%CNFG_CAN1.DRVR_SDS.IN_4 CNFG_CAN1.DRVR_SDS.IN_4",
};
const std::int32_t numUserBlockOutputMappings = 5;

// A signal of a sheet that is not written: storage of its own, outside the value arrays.
namespace fixture {
float pendingLimit = 101.0f;
}  // namespace fixture
const PendingVar _pending_var[] = {
    {"IFACE_IN_VLV.AUX_USE.A_NAME", 'A', &fixture::pendingLimit, "_R20"},
    {"", 0, nullptr, ""},
};
const std::int32_t numPendingVar = 1;

const SampTuneEntry _samp_tunes[] = {
    {kSampTuneOpen, nullptr, nullptr},
    {kSampTuneEntry, &_an_tune[2], &mr_b[6]},
    {kSampTuneClose, nullptr, nullptr},
};
const std::int32_t num_samp_tunes = 1;

// Tunables sorted by full name (one repeated), then every other variable in table order, then the
// end record.
const char* const HmiDataName[] = {
    "ACCEL.ACCEL_HOLD.SEL_2",
    "ACCEL_CTRL.ACCEL_EN.A_NAME",
    "ACCEL_CTRL.ACCEL_EN.HOLD_TM",
    "ACCEL_CTRL.ACCEL_EN.R_SP_1",
    "ACCEL_CTRL.ACCEL_EN.SEL_IDX",
    "ACCEL_CTRL.ACC_LAG.LAG_TAU",
    "ACCEL_CTRL.CMD.IN_1",
    "CNFG_CAN1.ACT_RATE.TUNE",
    "CNFG_CAN1.ACT_RATE.TUNE",
    "_ub2.KB7_STAT.TMO",
    "ACCEL.ACCEL_HOLD.HSS_BUS",
    "ACCEL.ACCEL_HOLD.LO_LIM_I",
    "ACCEL.ACCEL_HOLD.HI_LIM_I",
    "ACCEL.ACCEL_HOLD.SEL_1",
    "ACCEL.ACCEL_TS.TIME",
    "ACCEL_CTRL.ACCEL_EN.OUT",
    "ACCEL_CTRL.ACC_LAG.OUT",
    "ACCEL_CTRL.CMD.OUT_1",
    "ACCEL_CTRL.NET_CFG.IP_ADDR",
    "AI_EVENT.EXH_SEL.OUT",
    "AI_EVENT.EXH_SEL.ALM",
    "CNFG_CAN1.ACT_RATE.EN_ENT_OUT",
    "CNFG_CAN1.DRVR_SDS.IN_1",
    "CNFG_CAN1.DRVR_SDS.IN_4",
    "DRVR_SCALE.SDDRV_HP.B_NAME",
    "IFACE_KB7.KB7_CNT.OUT",
    "_ub1.ALARM_LVL1.B_NAME",
    "_ub1.USE_SP1.IN",
    "_ub2.KB7_STAT.OK",
    "_ub3.RX.COUNT",
    "",
};
const HmiDataVal HmiDataVals[] = {
    {0, 1, &mr_b[1]},
    {0, 1, mr_c[0]},
    {0, 1, &mr_t[1]},
    {0, 1, &mr_r[3]},
    {0, 1, &mr_i[0]},
    {0, 2, &mr_r[4]},
    {0, 1, &mr_b[4]},
    {0, 3, &mr_r[8]},
    {0, 3, &mr_r[8]},
    {0, 11, &mr_r[9]},
    {0, 0, &mr_r[0]},
    {0, 0, &mr_r[1]},
    {0, 0, &mr_r[2]},
    {0, 0, &mr_b[0]},
    {0, 0, &mr_t[0]},
    {0, 0, &mr_b[2]},
    {0, 0, &mr_r[6]},
    {0, 0, &mr_b[3]},
    {0, 0, &mr_i[1]},
    {0, 0, &mr_r[7]},
    {0, 0, &mr_b[5]},
    {0, 0, &mr_b[6]},
    {0, 0, &mr_b[7]},
    {0, 0, &mr_b[8]},
    {0, 0, &mr_b[9]},
    {0, 0, &mr_i[2]},
    {0, 0, &mr_b[10]},
    {0, 0, &mr_b[11]},
    {0, 0, &mr_b[12]},
    {0, 0, &mr_i[3]},
    {-1, -1, reinterpret_cast<void*>(~std::uintptr_t{0})},
};
const std::int32_t numHmiData = sizeof HmiDataVals / sizeof HmiDataVals[0];
static_assert(sizeof HmiDataName / sizeof HmiDataName[0] ==
              sizeof HmiDataVals / sizeof HmiDataVals[0]);
