// The CANopen network block type, one for each of the controller's three networks (CNFG_CAN1
// DRVRS_NTW, CNFG_CAN2 CAN2_NTW1, CNFG_CAN3 NETWORK3), and the port block type of each network
// (PORT_1, CAN2_PORT, CAN3_PORT), for the catalogue (blocks/devicetypes.cpp) and for the code that
// canopen/ registers for them (canopen/network_block.h).
//
// The places of two hidden words are fixed by their readers: the in-use flag directly after
// RED_LED (canopen/network_block_words.cpp), the SYNC counter directly after RCV_MASK
// (canopen/syncgather.cpp binds it by name). The supervision task (app/supervisor.cpp) binds the
// opened flag, the reset latch and the remembered counters by name.
#pragma once
#include "blocks/fielddefs.h"

namespace networkblock {
using namespace fields;

inline constexpr FieldDef kFields[] = {
    out("STATE", Int),        out("NMT_STATUS", Int),  out("CAN_LOAD", Real),      out("RXTXERRS", Int),
    out("RXOVRFLOW", Int),    out("TXOVRFLOW", Int),   out("BUS_OFF", Bool),       out("TX_WARN", Bool),
    out("TX_ERR", Bool),      out("RX_WARN", Bool),    out("RX_ERR", Bool),        out("GRN_LED", Bool),
    out("RED_LED", Bool),     hidden("IN_USE", Bool),  hidden("OPENED", Bool),     hidden("RST_LATCH", Bool),
    hidden("NODE_START", Bool), out("RCV_MASK", Int),  hidden("SYNC_CNT", Int),    hidden("GO_COUNT", Int),
    hidden("LED_COUNT", Int), hidden("LAST_IRQ", Int), hidden("LAST_BYTES", Int),  in("PORT", Int),
    in("NODE_ID", Int),       in("AUTOGO2OP", Bool),   optionalIn("NODE_OP", Bool), optionalIn("CAN_NTW_EN", Bool),
    optionalIn("HB_PDCR_RT", Int), optionalIn("NMT_MSTR", Int), optionalIn("SYNC_RATE", Int),
};
inline constexpr Field<Int> kState = fieldOf(kFields, "STATE");
inline constexpr Field<Int> kNmtStatus = fieldOf(kFields, "NMT_STATUS");
inline constexpr Field<Real> kCanLoad = fieldOf(kFields, "CAN_LOAD");
inline constexpr Field<Int> kRxTxErrs = fieldOf(kFields, "RXTXERRS");
inline constexpr Field<Int> kRxOverflow = fieldOf(kFields, "RXOVRFLOW");
inline constexpr Field<Int> kTxOverflow = fieldOf(kFields, "TXOVRFLOW");
inline constexpr Field<Bool> kBusOff = fieldOf(kFields, "BUS_OFF");
inline constexpr Field<Bool> kTxWarn = fieldOf(kFields, "TX_WARN");
inline constexpr Field<Bool> kTxErr = fieldOf(kFields, "TX_ERR");
inline constexpr Field<Bool> kRxWarn = fieldOf(kFields, "RX_WARN");
inline constexpr Field<Bool> kRxErr = fieldOf(kFields, "RX_ERR");
inline constexpr Field<Bool> kGreen = fieldOf(kFields, "GRN_LED");
inline constexpr Field<Bool> kRed = fieldOf(kFields, "RED_LED");
inline constexpr Field<Bool> kInUse = fieldOf(kFields, "IN_USE");
inline constexpr Field<Bool> kOpened = fieldOf(kFields, "OPENED");
inline constexpr Field<Bool> kNodeStart = fieldOf(kFields, "NODE_START");
inline constexpr Field<Int> kGoCount = fieldOf(kFields, "GO_COUNT");
inline constexpr Field<Int> kLedCount = fieldOf(kFields, "LED_COUNT");
inline constexpr Field<Int> kLastIrq = fieldOf(kFields, "LAST_IRQ");
inline constexpr Field<Int> kLastBytes = fieldOf(kFields, "LAST_BYTES");
inline constexpr Field<Int> kPort = fieldOf(kFields, "PORT");
inline constexpr Field<Int> kNodeId = fieldOf(kFields, "NODE_ID");
inline constexpr Field<Bool> kAutoGo = fieldOf(kFields, "AUTOGO2OP");
inline constexpr Field<Bool> kNodeOp = fieldOf(kFields, "NODE_OP");

}  // namespace networkblock

// The port block of a network, placed @None: its start shows the CANopen stack's version.
namespace canport {
using namespace fields;

inline constexpr FieldDef kFields[] = {out("VERSION", Int)};
inline constexpr Field<Int> kVersion = fieldOf(kFields, "VERSION");

}  // namespace canport
