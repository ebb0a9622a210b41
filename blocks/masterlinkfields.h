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

namespace masterlink {
enum : int {
  kLinkError,     // L_ERR_1_1: the link failed in this pass
  kError1,        // E_ERR_1_1, E_NUM_1_1: latched request error and its code
  kErrorNum1,
  kLinkError2,    // L_ERR_2_1: 1 in every pass
  kError2,        // E_ERR_2_1, E_NUM_2_1: the second latch, whose code source is always 0
  kErrorNum2,
  kBitValue,      // BR_V_1_1: not computed
  kInhibit,       // I_MOD_1: defaults instead of the received values
  kErrorReset,    // E_RST_1: holds the error latches cleared
  kTimeout,       // TIMEOUT_1: reply time-out, s; twice it is the stall limit
  kMode,          // ASCII_RTU: framing handed to the link task; a change sets the link up anew
  kPort,          // PORT: the device variable of the port block (TCP_P.TCP_P)
  kInstance,      // INSTANCE: the master instance, which counts the link's polls
  kFirstAddress,  // FIRST: the first register address of the read
  kAddress,       // NET_ADDR: slave address (unit id)
  kIp1, kIp2, kIp3, kIp4,  // IP_1 .. IP_4: the peer's address octets
  kReset,         // RST: clears the error latches
  kAddressWord,   // the request's slave-address and time-out words (ms)
  kTimeoutMs,
  kFlag,          // working link-error flag and codes of the pass
  kCode1,
  kCode2,
  kElapsedMs,     // + the cycle each pass; the link task resets it after each poll cycle
  kCycleMs,
  kOctet1, kOctet2, kOctet3, kOctet4,  // the octets the request points at
  kLastLooper,    // the poll count seen last, and the seconds it has stood still (half-rate)
  kStall,
  kFirstItem,     // the repeat group, per register:
};
inline constexpr int kValue = 0, kScale = 1, kDefault = 2, kItemSize = 3;
inline constexpr int kMaxRegisters = 250;

using namespace fields;
inline constexpr FieldDef kLinkFields[] = {
    out("L_ERR_1_1", Bool),    out("E_ERR_1_1", Bool),        out("E_NUM_1_1", Int),   out("L_ERR_2_1", Bool),
    out("E_ERR_2_1", Bool),    out("E_NUM_2_1", Int),         out("BR_V_1_1", Bool),   in("I_MOD_1", Bool),
    in("E_RST_1", Bool),       in("TIMEOUT_1", Real),         in("ASCII_RTU", Int),    in("PORT", Int),
    in("INSTANCE", Int),       in("FIRST", Int),              in("NET_ADDR", Int),     in("IP_1", Int),
    in("IP_2", Int),           in("IP_3", Int),               in("IP_4", Int),         optionalIn("RST", Bool),
    hidden("addr", Int),       hidden("timeout_ms", Int),     hidden("flag", Bool),    hidden("code_1", Int),
    hidden("code_2", Int),     hidden("elapsed_ms", Int),     hidden("cycle_ms", Int), hidden("octet_1", Int),
    hidden("octet_2", Int),    hidden("octet_3", Int),        hidden("octet_4", Int),  hidden("last_looper", Int),
    hidden("stall", Real),     outEach("AR_V_1", Real),       optionalInEach("AR_M", Real),
    optionalInEach("AR_D", Real),
};
static_assert(sizeof kLinkFields / sizeof kLinkFields[0] == int{kFirstItem} + kItemSize, "the positions above");

inline int item(int k, int member) { return int{kFirstItem} + (k - 1) * kItemSize + member; }

}  // namespace masterlink
