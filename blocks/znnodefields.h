// ZN_NODE: the supervision of one remote I/O node of network B, for the catalogue
// (blocks/devicetypes.cpp) and for the code canopen/ registers for it (canopen/znnode.h). NODE (1 .. 5,
// a literal) says which node the block serves; the node's record and the chassis supervisor's
// half share the block's words.
#pragma once
#include "blocks/fielddefs.h"

namespace znnode {
using namespace fields;

// Declares the block's words in one constexpr table of direction, name and type, then gives code
// typed handles that look those names up in it. The handles are constexpr too, so each lookup is
// done at compile time and a running block never searches by string. The name string is the only
// link between the two halves: a renamed word has to be renamed in both places, and a handle's
// Field type is meant to agree with the type in its entry. Words that exist once per message are
// grouped into arrays, with message 1 at index 0.
inline constexpr FieldDef kFields[] = {
    out("ACTIVE", Bool),        out("COMM_FLT_1", Bool),    out("COMM_FLT_2", Bool),     out("NODE_FLT", Bool),
    out("NODE_T_ALM", Bool),    out("NODE_TEMP", Int),      out("NEW_MSG_1", Bool),      out("NEW_MSG_2", Bool),
    out("NEW_MSG_3", Bool),     out("MSG_1_RATE", Real),    out("MSG_2_RATE", Real),     out("MSG_3_RATE", Real),
    out("LAST_MSG_1", Int),     out("LAST_MSG_2", Int),     out("LAST_MSG_3", Int),      out("CFG_FAULT", Bool),
    out("ID_FAULT", Bool),      out("VENDOR_ID", Int),      out("PART_NUM", Int),        out("REV_NUM", Int),
    out("SERIAL_NUM", Int),     out("NODE_FUNC", Int),      out("SW_VER", String),       out("DEVICE_NM", String),
    out("DBS_M1_P1", Int),      out("DBS_M2_P1", Int),      out("DBS_M3_P1", Int),       out("DBS_M1_P2", Int),
    out("DBS_M2_P2", Int),      out("DBS_M3_P2", Int),
    in("NODE", Int),            in("NODE_ID", Int),         in("INIT_PERM", Bool),       in("HT_SCAN_RT", Int),
    optionalIn("NODE_T_EN", Bool), in("RST", Bool),         in("INIT", Bool),            in("ENABLE", Bool),
    hidden("COMM_LOST", Bool),  hidden("NODE_RUN", Bool),   hidden("START_LATCH", Bool), hidden("START_SENT", Bool),
    hidden("RST_LATCH", Bool),  hidden("INIT_LATCH", Bool), hidden("RX_1", Bool),        hidden("RX_2", Bool),
    hidden("RX_3", Bool),       hidden("RAW_1A", Int),      hidden("RAW_1B", Int),       hidden("RAW_2A", Int),
    hidden("RAW_2B", Int),      hidden("RAW_3A", Int),      hidden("RAW_3B", Int),       hidden("AGE_1", Int),
    hidden("AGE_2", Int),       hidden("AGE_3", Int),       hidden("OVERDUE_1", Int),    hidden("OVERDUE_2", Int),
    hidden("OVERDUE_3", Int),   hidden("RATE_1", Real),     hidden("RATE_2", Real),      hidden("RATE_3", Real),
    hidden("SLIP_1", Int),      hidden("SLIP_2", Int),      hidden("SLIP_3", Int),       hidden("ID_RETRY", Int),
    hidden("TX_TIMER", Int),    hidden("DIAG_TIMER", Int),  hidden("TEMP_TIMER", Int),   hidden("PASSES", Int),
};
inline constexpr Field<Bool> kActive = fieldOf(kFields, "ACTIVE");
inline constexpr Field<Bool> kCommFlt1 = fieldOf(kFields, "COMM_FLT_1");
inline constexpr Field<Bool> kCommFlt2 = fieldOf(kFields, "COMM_FLT_2");
inline constexpr Field<Bool> kNodeFlt = fieldOf(kFields, "NODE_FLT");
inline constexpr Field<Bool> kNodeTAlm = fieldOf(kFields, "NODE_T_ALM");
inline constexpr Field<Int> kNodeTemp = fieldOf(kFields, "NODE_TEMP");
// All the three-element handle arrays use the message number minus one, so one loop index serves
// them together: index 1 gives NEW_MSG_2 here, AGE_2 in kAge and SLIP_2 in kSlip.
inline constexpr Field<Bool> kNewMsg[3] = {fieldOf(kFields, "NEW_MSG_1"), fieldOf(kFields, "NEW_MSG_2"),
                                           fieldOf(kFields, "NEW_MSG_3")};
// These are the output words; kRate below names the separate hidden RATE_1 to RATE_3. Both are
// Real, so using one for the other still compiles.
inline constexpr Field<Real> kMsgRate[3] = {fieldOf(kFields, "MSG_1_RATE"), fieldOf(kFields, "MSG_2_RATE"),
                                            fieldOf(kFields, "MSG_3_RATE")};
inline constexpr Field<Int> kLastMsg[3] = {fieldOf(kFields, "LAST_MSG_1"), fieldOf(kFields, "LAST_MSG_2"),
                                           fieldOf(kFields, "LAST_MSG_3")};
// The start sequence in canopen/ZN_Plus_CanSupport.cpp sets its word of this name to 1 at the
// start and clears it only when the final check finds each required step done.
inline constexpr Field<Bool> kCfgFault = fieldOf(kFields, "CFG_FAULT");
// In that sequence the word of this name is raised when one serial number request draws more than
// one answer.
inline constexpr Field<Bool> kIdFault = fieldOf(kFields, "ID_FAULT");
inline constexpr Field<Int> kVendorId = fieldOf(kFields, "VENDOR_ID");
inline constexpr Field<Int> kPartNum = fieldOf(kFields, "PART_NUM");
inline constexpr Field<Int> kRevNum = fieldOf(kFields, "REV_NUM");
inline constexpr Field<Int> kSerialNum = fieldOf(kFields, "SERIAL_NUM");
// The sequence compares its word of this name with the expected module code, takes the module
// family from bits 12 to 15 and tests bit 31 on its own.
inline constexpr Field<Int> kNodeFunc = fieldOf(kFields, "NODE_FUNC");
inline constexpr Field<String> kSwVersion = fieldOf(kFields, "SW_VER");       // the node's 0x100A
inline constexpr Field<String> kDeviceName = fieldOf(kFields, "DEVICE_NM");  // the node's 0x1008
// Covers the three _P1 words in message order. The constant's name differs from the table's DBS
// names, and kSlip is a different, hidden set of words.
inline constexpr Field<Int> kSlipShown[3] = {fieldOf(kFields, "DBS_M1_P1"), fieldOf(kFields, "DBS_M2_P1"),
                                             fieldOf(kFields, "DBS_M3_P1")};
inline constexpr Field<Int> kNode = fieldOf(kFields, "NODE");  // 1 .. 5
// A separate input from NODE. Both are Int, so the compiler does not notice if they are swapped.
inline constexpr Field<Int> kNodeId = fieldOf(kFields, "NODE_ID");
inline constexpr Field<Bool> kInitPerm = fieldOf(kFields, "INIT_PERM");
inline constexpr Field<Int> kScanRateIn = fieldOf(kFields, "HT_SCAN_RT");
// The one input that the table declares with optionalIn; the other inputs use in.
inline constexpr Field<Bool> kTempEnable = fieldOf(kFields, "NODE_T_EN");
inline constexpr Field<Bool> kReset = fieldOf(kFields, "RST");
inline constexpr Field<Bool> kInit = fieldOf(kFields, "INIT");
inline constexpr Field<Bool> kEnable = fieldOf(kFields, "ENABLE");
inline constexpr Field<Bool> kCommLost = fieldOf(kFields, "COMM_LOST");
inline constexpr Field<Bool> kNodeRun = fieldOf(kFields, "NODE_RUN");
inline constexpr Field<Bool> kStartLatch = fieldOf(kFields, "START_LATCH");
inline constexpr Field<Bool> kStartSent = fieldOf(kFields, "START_SENT");
// The hidden word beside the RST input. kReset is the input itself, and kInitLatch and kInit are
// paired by name in the same way.
inline constexpr Field<Bool> kResetLatch = fieldOf(kFields, "RST_LATCH");
inline constexpr Field<Bool> kInitLatch = fieldOf(kFields, "INIT_LATCH");
inline constexpr Field<Bool> kReceived[3] = {fieldOf(kFields, "RX_1"), fieldOf(kFields, "RX_2"),
                                             fieldOf(kFields, "RX_3")};
// The first index is the message and the second picks the A or B word: kRaw[2][1] is RAW_3B.
inline constexpr Field<Int> kRaw[3][2] = {{fieldOf(kFields, "RAW_1A"), fieldOf(kFields, "RAW_1B")},
                                          {fieldOf(kFields, "RAW_2A"), fieldOf(kFields, "RAW_2B")},
                                          {fieldOf(kFields, "RAW_3A"), fieldOf(kFields, "RAW_3B")}};
inline constexpr Field<Int> kAge[3] = {fieldOf(kFields, "AGE_1"), fieldOf(kFields, "AGE_2"), fieldOf(kFields, "AGE_3")};
inline constexpr Field<Int> kOverdue[3] = {fieldOf(kFields, "OVERDUE_1"), fieldOf(kFields, "OVERDUE_2"),
                                           fieldOf(kFields, "OVERDUE_3")};
inline constexpr Field<Real> kRate[3] = {fieldOf(kFields, "RATE_1"), fieldOf(kFields, "RATE_2"),
                                         fieldOf(kFields, "RATE_3")};
inline constexpr Field<Int> kSlip[3] = {fieldOf(kFields, "SLIP_1"), fieldOf(kFields, "SLIP_2"),
                                        fieldOf(kFields, "SLIP_3")};
inline constexpr Field<Int> kIdRetry = fieldOf(kFields, "ID_RETRY");
inline constexpr Field<Int> kTxTimer = fieldOf(kFields, "TX_TIMER");
inline constexpr Field<Int> kDiagTimer = fieldOf(kFields, "DIAG_TIMER");
inline constexpr Field<Int> kTempTimer = fieldOf(kFields, "TEMP_TIMER");
inline constexpr Field<Int> kPasses = fieldOf(kFields, "PASSES");
}  // namespace znnode
