// MOD_SLAVE: the application's side of one Modbus slave port and its four tables, for the
// catalogue (blocks/devicetypes.cpp) and for the code that modbus/ registers for it.
//
// The tables are written on the sheet item by item, numbered from 1 (item k is protocol address
// k-1): a discrete input is a wired `BR_V_k`, an input register a wired `AR_V_k` with its optional
// multiplier `AR_M_k` (1 when unwired), a coil an output `BW_V_k` and a holding register an output
// `AW_V_k` with its optional multiplier `AW_M_k`; an output item exists where the sheet gives it a
// start value. Each table is as long as its highest item; an item between that has no field
// holds 0.
#pragma once
#include "blocks/fielddefs.h"

namespace slavemap {
enum : int {
  kLinkError,     // LNK_ERR_1: no message for longer than the time-out
  kExError,       // EX_ERR_1: a message in error since the last reset
  kErrorPct,      // ERR_PCT_1: errors in the recent traffic, percent
  kErrorNum,      // ERR_NUM_1: the last error or exception, written by the port task
  kPort,          // PORT: device number of the port
  kInstance,      // INSTANCE: the port's runtime instance
  kAddress,       // NET_ADDR_1: slave address
  kMode,          // ASC_RTU_1: 1 ASCII, 2 RTU (serial devices)
  kTimeout,       // TIME_OUT_1: link time-out, s
  kReset,         // RST: clears the error indications
  kInitWrites,    // INIT_MOD: holds the written values at 0
  kAddressCopy,   // the slave address the port task reads
  kCoilEnable,    // coil and register write enables the port task reads
  kRegEnable,
  kServed,        // messages served and in error since the last pass (the port task counts)
  kErrors,
  kSilence,       // seconds since the last message
  kErrorTotal,    // accumulated errors and messages, halved past 1024 messages
  kMessageTotal,
  kRequest,       // a device control request for the port (27), cleared when issued
  kFirstItem,     // the repeat group, per item:
};
inline constexpr int kCoil = 0, kHolding = 1, kHoldingScale = 2, kDiscrete = 3, kInput = 4, kInputScale = 5,
                     kItemSize = 6;
inline constexpr int kMaxItems = 2000;

using namespace fields;
inline constexpr FieldDef kFields[] = {
    out("LNK_ERR_1", Bool),        out("EX_ERR_1", Bool),         out("ERR_PCT_1", Real),
    out("ERR_NUM_1", Int),         in("PORT", Int),               in("INSTANCE", Int),
    in("NET_ADDR_1", Int),         in("ASC_RTU_1", Int),          in("TIME_OUT_1", Real),
    optionalIn("RST", Bool),       optionalIn("INIT_MOD", Bool),  hidden("addr", Int),
    hidden("coil_wen", Bool),      hidden("reg_wen", Bool),       hidden("served", Int),
    hidden("errors", Int),         hidden("silence", Real),       hidden("err_total", Int),
    hidden("msg_total", Int),      hidden("request", Int),
    {"BW_V", FieldRole::Output, Bool, true, true},
    {"AW_V", FieldRole::Output, Real, true, true},
    optionalInEach("AW_M", Real),  optionalInEach("BR_V", Bool),  optionalInEach("AR_V", Real),
    optionalInEach("AR_M", Real),
};
static_assert(sizeof kFields / sizeof kFields[0] == int{kFirstItem} + kItemSize, "the positions above");

inline int item(int k, int member) { return int{kFirstItem} + (k - 1) * kItemSize + member; }
}  // namespace slavemap
