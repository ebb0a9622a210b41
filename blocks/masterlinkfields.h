// TCP_LINK and TCP_P: the application's side of one Modbus master link that polls a peer unit
// over TCP, and the port block whose device it uses, for the catalogue (blocks/devicetypes.cpp)
// and for the code that modbus/ registers for them.
//
// The link reads one block of input registers from the peer (function code 4). Register k of the
// read is the repeated output `AR_V_1_k`, decoded as a signed 16-bit number times its optional
// scale `AR_M_k` (1 when unwired); while the link has failed or the input inhibit holds, each value
// takes its optional default `AR_D_k` (0 when unwired) and the register is rewritten from it.
#pragma once
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace masterlink {
inline constexpr int kMaxRegisters = 250;

using namespace fields;
inline constexpr FieldDef kLinkFields[] = {
    out("L_ERR_1_1", Bool),    out("E_ERR_1_1", Bool),        out("E_NUM_1_1", Int),   out("L_ERR_2_1", Bool),
    out("E_ERR_2_1", Bool),    out("E_NUM_2_1", Int),         out("BR_V_1_1", Bool),   in("I_MOD_1", Bool),
    in("E_RST_1", Bool),       in("TIMEOUT_1", Real),         in("ASCII_RTU", Int),    in("PORT", Int),
    in("INSTANCE", Int),       in("FIRST", Int),              in("NET_ADDR", Int),     in("IP_1", Int),
    in("IP_2", Int),           in("IP_3", Int),               in("IP_4", Int),         optionalIn("RST", Bool),
    hidden("addr", Int),       hidden("timeout_ms", Int),     hidden("flag", Bool),    hidden("code_1", Int),
    hidden("code_2", Int),     hidden("elapsed_ms", Int),     hidden("cycle_ms", Int), own("octet_1", Int),
    own("octet_2", Int),       own("octet_3", Int),           own("octet_4", Int),     own("last_looper", Int),
    own("stall", Real),        outEach("AR_V_1", Real),       optionalInEach("AR_M", Real),
    optionalInEach("AR_D", Real),
};

inline constexpr Field<Bool> kLinkError = fieldOf(kLinkFields, "L_ERR_1_1");  // the link failed in this pass
// The latched request error and its code.
inline constexpr Field<Bool> kError1 = fieldOf(kLinkFields, "E_ERR_1_1");
inline constexpr Field<Int> kErrorNum1 = fieldOf(kLinkFields, "E_NUM_1_1");
inline constexpr Field<Bool> kLinkError2 = fieldOf(kLinkFields, "L_ERR_2_1");  // 1 in every pass
// The second latch, whose code source is always 0.
inline constexpr Field<Bool> kError2 = fieldOf(kLinkFields, "E_ERR_2_1");
inline constexpr Field<Int> kErrorNum2 = fieldOf(kLinkFields, "E_NUM_2_1");
inline constexpr Field<Bool> kInhibit = fieldOf(kLinkFields, "I_MOD_1");  // defaults instead of the received values
inline constexpr Field<Bool> kErrorReset = fieldOf(kLinkFields, "E_RST_1");  // holds the error latches cleared
inline constexpr Field<Real> kTimeout = fieldOf(kLinkFields, "TIMEOUT_1");  // reply time-out, s; twice it: stall limit
// Framing handed to the link task; a change sets the link up anew.
inline constexpr Field<Int> kMode = fieldOf(kLinkFields, "ASCII_RTU");
// The device variable of the port block (TCP_P.TCP_P).
inline constexpr Field<Int> kPort = fieldOf(kLinkFields, "PORT");
inline constexpr Field<Int> kInstance = fieldOf(kLinkFields, "INSTANCE");  // the master instance counting the polls
inline constexpr Field<Int> kFirstAddress = fieldOf(kLinkFields, "FIRST");  // the first register address of the read
inline constexpr Field<Int> kAddress = fieldOf(kLinkFields, "NET_ADDR");   // slave address (unit id)
inline constexpr auto kIp = fieldRun<Field<Int>>(kLinkFields, NumberedNames<4>("IP_", ""));  // the peer's octets
inline constexpr Field<Bool> kReset = fieldOf(kLinkFields, "RST");         // clears the error latches
// The request's slave-address and time-out words (ms).
inline constexpr Field<Int> kAddressWord = fieldOf(kLinkFields, "addr");
inline constexpr Field<Int> kTimeoutMs = fieldOf(kLinkFields, "timeout_ms");
// The working link-error flag and codes of the pass.
inline constexpr Field<Bool> kFlag = fieldOf(kLinkFields, "flag");
inline constexpr Field<Int> kCode1 = fieldOf(kLinkFields, "code_1");
inline constexpr Field<Int> kCode2 = fieldOf(kLinkFields, "code_2");
// + the cycle each pass; the link task resets it after each poll cycle.
inline constexpr Field<Int> kElapsedMs = fieldOf(kLinkFields, "elapsed_ms");
inline constexpr Field<Int> kCycleMs = fieldOf(kLinkFields, "cycle_ms");
inline constexpr auto kOctet = fieldRun<Field<Int>>(kLinkFields, NumberedNames<4>("octet_", ""));  // the request's
// The poll count seen last, and the seconds it has stood still (half-rate). These and the octets
// are the block's own words, not slots of the value arrays.
inline constexpr Field<Int> kLastLooper = fieldOf(kLinkFields, "last_looper");
inline constexpr Field<Real> kStall = fieldOf(kLinkFields, "stall");
// Per register: its value, its scale and its default.
inline constexpr EachField<Real> kValue = fieldOf(kLinkFields, "AR_V_1");
inline constexpr EachField<Real> kScale = fieldOf(kLinkFields, "AR_M");
inline constexpr EachField<Real> kDefault = fieldOf(kLinkFields, "AR_D");

}  // namespace masterlink
