// MOD_SLAVE and MOD_MAP: the application's side of Modbus slave ports that share four tables,
// for the catalogue (blocks/devicetypes.cpp) and for the code that modbus/ registers for them.
// MOD_SLAVE serves one port (the simulator link); MOD_MAP serves three, and its commands are
// blocked only while all three ports are silent.
//
// Per port n the fields end in _n: outputs LNK_ERR_n, EX_ERR_n, ERR_PCT_n, ERR_NUM_n; inputs
// PORT_n (device number), INSTANCE_n (runtime instance), NET_ADDR_n, ASC_RTU_n, TIME_OUT_n and
// the optional write enable WRT_ENBL_n (enabled when unwired).
//
// The tables are written on the sheet item by item, numbered from 1 (item k is protocol address
// k-1): a discrete input is a wired `BR_V_k`, an input register a wired `AR_V_k` with its optional
// multiplier `AR_M_k` (1 when unwired), a coil an output `BW_V_k` and a holding register an output
// `AW_V_k` with its optional multiplier `AW_M_k`; an output item exists where the sheet gives it a
// start value. Each table is as long as its highest item, or as the optional count input
// N_COILS, N_DISCR, N_INPUTS or N_HOLDING when that is longer; an item without a field holds 0.
#pragma once
#include "blocks/fielddefs.h"

namespace slavemap {

// The fields of one port, in this order for each port.
enum : int {
  kLinkError,     // LNK_ERR_n: no request served for longer than the time-out
  kExError,       // EX_ERR_n: a request in error since the last reset
  kErrorPct,      // ERR_PCT_n: errors in the recent traffic, percent
  kErrorNum,      // ERR_NUM_n: the last error or exception, written by the port task
  kPort,          // PORT_n: device number of the port
  kInstance,      // INSTANCE_n: the port's runtime instance
  kAddress,       // NET_ADDR_n: slave address
  kMode,          // ASC_RTU_n: 1 ASCII, 2 RTU (serial devices)
  kTimeout,       // TIME_OUT_n: link time-out, s
  kWriteEnable,   // WRT_ENBL_n: the master's writes are stored
  kAddressCopy,   // the slave address the port task reads
  kCoilEnable,    // coil and register write enables the port task reads
  kRegEnable,
  kServed,        // requests served and in error since the last pass (the port task counts)
  kErrors,
  kSilence,       // seconds since the last served request
  kErrorTotal,    // accumulated errors and requests, halved past 1024 requests
  kMessageTotal,
  kRequest,       // a device control request for the port (27), cleared when issued
  kPortSize,
};

// The fields after the ports.
enum : int {
  kReset,          // RST: clears the error indications
  kInitWrites,     // INIT_MOD: holds the written values at 0
  kCoilCount,      // N_COILS .. N_HOLDING: least table lengths
  kDiscreteCount,
  kInputCount,
  kHoldingCount,
  kCommonSize,
};

inline constexpr int kCoil = 0, kHolding = 1, kHoldingScale = 2, kDiscrete = 3, kInput = 4, kInputScale = 5,
                     kItemSize = 6;
inline constexpr int kMaxItems = 2000;
inline constexpr int kMaxPorts = 3;

constexpr int portField(int port, int member) { return port * kPortSize + member; }  // port from 0
constexpr int common(int ports, int member) { return ports * kPortSize + member; }
constexpr int item(int ports, int k, int member) { return ports * kPortSize + kCommonSize + (k - 1) * kItemSize + member; }

}  // namespace slavemap
