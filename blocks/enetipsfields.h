// ENET_IPS: the Ethernet ports' and the time client's settings requests. The 80 ms pass turns the
// rising edges of its pulses into request flags; the chassis supervisor task serves them through
// the operating image's settings services and reads the results back into the outputs
// (drivers/enetipsblock.h).
#pragma once
#include <array>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace enetips {

// Lays out the fields of one block as a single list and derives from it, at compile time, the
// typed handles through which code reaches them. The handles are looked up by name, so a name must
// be spelled alike in the list and in its lookup. Data runs from the sheet's pulses and octets,
// through hidden request and edge words, to the outputs that hold what was read back. Port arrays
// are indexed from 0, while some field names count ports from 1: index 1 covers SET_IP_2 and
// IP1_ADDR_2, but also P1_OCTET_1 and req_addr_1.
inline constexpr int kPorts = 3;

using namespace fields;

// Outputs come first, then inputs, then hidden words. The three ports are written out rather than
// generated from kPorts, so changing that constant also means changing this list and the name
// tables below.
inline constexpr FieldDef kFields[] = {
    out("IP1_ADDR_1", Int), out("IP2_ADDR_1", Int), out("IP3_ADDR_1", Int), out("IP4_ADDR_1", Int),
    out("MASK1_ADD_1", Int), out("MASK2_ADD_1", Int), out("MASK3_ADD_1", Int), out("MASK4_ADD_1", Int),
    out("BCAST_IP1_1", Int), out("BCAST_IP2_1", Int), out("BCAST_IP3_1", Int), out("BCAST_IP4_1", Int),
    out("IP1_ADDR_2", Int), out("IP2_ADDR_2", Int), out("IP3_ADDR_2", Int), out("IP4_ADDR_2", Int),
    out("MASK1_ADD_2", Int), out("MASK2_ADD_2", Int), out("MASK3_ADD_2", Int), out("MASK4_ADD_2", Int),
    out("BCAST_IP1_2", Int), out("BCAST_IP2_2", Int), out("BCAST_IP3_2", Int), out("BCAST_IP4_2", Int),
    out("IP1_ADDR_3", Int), out("IP2_ADDR_3", Int), out("IP3_ADDR_3", Int), out("IP4_ADDR_3", Int),
    out("MASK1_ADD_3", Int), out("MASK2_ADD_3", Int), out("MASK3_ADD_3", Int), out("MASK4_ADD_3", Int),
    out("BCAST_IP1_3", Int), out("BCAST_IP2_3", Int), out("BCAST_IP3_3", Int), out("BCAST_IP4_3", Int),
    out("GATEWAY_IP1_ADDR", Int), out("GATEWAY_IP2_ADDR", Int), out("GATEWAY_IP3_ADDR", Int), out("GATEWAY_IP4_ADDR", Int),
    out("SNTP_IP1_ADDR", Int), out("SNTP_IP2_ADDR", Int), out("SNTP_IP3_ADDR", Int), out("SNTP_IP4_ADDR", Int),
    out("SNTP_RATE_RD", Int), out("SNTP_TIMEOUT_RD", Int), out("GATEWAY_ADDR", String), out("SNTP_ADDR", String),
    out("MAC_ADDR_1", String), out("MAC_ADDR_2", String), out("MAC_ADDR_3", String), out("SNTP_ENABLED", Bool),
    out("SNTP_FAULT", Bool), in("SET_IP_1", Bool), in("SET_IP_2", Bool), in("SET_IP_3", Bool),
    in("SET_GATEWAY", Bool), in("SET_SNTP", Bool), in("SNTP_RATE", Int), in("SNTP_TIMEOUT", Int),
    in("SNTP_ENABLE", Bool), in("P0_OCTET_1", Int), in("P0_OCTET_2", Int), in("P0_OCTET_3", Int),
    in("P0_OCTET_4", Int), in("P0_OCTET_5", Int), in("P0_OCTET_6", Int), in("P0_OCTET_7", Int),
    in("P0_OCTET_8", Int), in("P1_OCTET_1", Int), in("P1_OCTET_2", Int), in("P1_OCTET_3", Int),
    in("P1_OCTET_4", Int), in("P1_OCTET_5", Int), in("P1_OCTET_6", Int), in("P1_OCTET_7", Int),
    in("P1_OCTET_8", Int), in("P2_OCTET_1", Int), in("P2_OCTET_2", Int), in("P2_OCTET_3", Int),
    in("P2_OCTET_4", Int), in("P2_OCTET_5", Int), in("P2_OCTET_6", Int), in("P2_OCTET_7", Int),
    in("P2_OCTET_8", Int), in("GW_OCTET_1", Int), in("GW_OCTET_2", Int), in("GW_OCTET_3", Int),
    in("GW_OCTET_4", Int), in("SNTP_OCTET_1", Int), in("SNTP_OCTET_2", Int), in("SNTP_OCTET_3", Int),
    in("SNTP_OCTET_4", Int), hidden("req_addr_0", Bool), hidden("req_mask_0", Bool), hidden("req_addr_1", Bool),
    hidden("req_mask_1", Bool), hidden("req_addr_2", Bool), hidden("req_mask_2", Bool), hidden("req_gateway", Bool),
    hidden("req_sntp", Bool), hidden("edge_port_0", Bool), hidden("edge_port_1", Bool), hidden("edge_port_2", Bool),
    hidden("edge_gateway", Bool), hidden("edge_sntp", Bool),
};

// Four octets of an address, highest first.
using Octets = std::array<Field<Int>, 4>;
// Puts the numbers 1 to 4 between the two parts of a name and finds the four fields: "IP" and
// "_ADDR_1" give IP1_ADDR_1 to IP4_ADDR_1. Being consteval, it runs only in the compiler, so no
// name search is left for run time.
consteval Octets octets(const NumberedNames<4, 24>& names) { return fieldRun<Field<Int>>(kFields, names); }

// Per port what the image holds: its address, its mask and its broadcast address.
inline constexpr Octets kAddressOut[kPorts] = {octets({"IP", "_ADDR_1"}), octets({"IP", "_ADDR_2"}),
                                               octets({"IP", "_ADDR_3"})};
// The inner number is the octet and the last one the port: kMaskOut[1][2] is MASK3_ADD_2.
inline constexpr Octets kMaskOut[kPorts] = {octets({"MASK", "_ADD_1"}), octets({"MASK", "_ADD_2"}),
                                            octets({"MASK", "_ADD_3"})};
// Output only: the inputs carry an address and a mask for each port, but no broadcast address.
inline constexpr Octets kBroadcastOut[kPorts] = {octets({"BCAST_IP", "_1"}), octets({"BCAST_IP", "_2"}),
                                                 octets({"BCAST_IP", "_3"})};
inline constexpr Octets kGatewayOut = octets({"GATEWAY_IP", "_ADDR"});
inline constexpr Octets kSntpOut = octets({"SNTP_IP", "_ADDR"});
// The _RD outputs are separate words from the inputs SNTP_RATE and SNTP_TIMEOUT, so a requested
// value and the one read back can differ.
inline constexpr Field<Int> kSntpRateRead = fieldOf(kFields, "SNTP_RATE_RD");
inline constexpr Field<Int> kSntpTimeoutRead = fieldOf(kFields, "SNTP_TIMEOUT_RD");
// Text form, kept in its own field beside the four integer octets of kGatewayOut.
inline constexpr Field<String> kGatewayText = fieldOf(kFields, "GATEWAY_ADDR");
inline constexpr Field<String> kSntpText = fieldOf(kFields, "SNTP_ADDR");
inline constexpr auto kMacText = fieldRun<Field<String>>(kFields, NumberedNames<kPorts>("MAC_ADDR_", ""));
// The state read back; the sheet's wish is SNTP_ENABLE, one letter shorter.
inline constexpr Field<Bool> kSntpEnabled = fieldOf(kFields, "SNTP_ENABLED");
inline constexpr Field<Bool> kSntpFault = fieldOf(kFields, "SNTP_FAULT");

// The pulses and settings of the sheet.
inline constexpr auto kSetPort = fieldRun<Field<Bool>>(kFields, NumberedNames<kPorts>("SET_IP_", ""));
inline constexpr Field<Bool> kSetGateway = fieldOf(kFields, "SET_GATEWAY");
inline constexpr Field<Bool> kSetSntp = fieldOf(kFields, "SET_SNTP");
inline constexpr Field<Int> kSntpRate = fieldOf(kFields, "SNTP_RATE");
inline constexpr Field<Int> kSntpTimeout = fieldOf(kFields, "SNTP_TIMEOUT");
inline constexpr Field<Bool> kSntpEnable = fieldOf(kFields, "SNTP_ENABLE");
// Per port the address to set in octets 1 .. 4 and the mask in 5 .. 8.
inline constexpr std::array<Field<Int>, 8> kPortOctetsIn[kPorts] = {
    fieldRun<Field<Int>>(kFields, NumberedNames<8>("P0_OCTET_", "")),
    fieldRun<Field<Int>>(kFields, NumberedNames<8>("P1_OCTET_", "")),
    fieldRun<Field<Int>>(kFields, NumberedNames<8>("P2_OCTET_", ""))};
// Four octets only, since the gateway has no mask, unlike the eight of a port.
inline constexpr Octets kGatewayIn = octets({"GW_OCTET_", ""});
inline constexpr Octets kSntpIn = octets({"SNTP_OCTET_", ""});

// The requests the 80 ms pass raises and the supervisor task takes, and the previous pulses.
inline constexpr const char* kAddressRequestNames[kPorts] = {"req_addr_0", "req_addr_1", "req_addr_2"};
// Written out because these names count from 0, while NumberedNames counts from 1. One port pulse
// has two request words, address and mask, so the two settings can be requested and cleared
// separately.
inline constexpr const char* kMaskRequestNames[kPorts] = {"req_mask_0", "req_mask_1", "req_mask_2"};
inline constexpr const char* kPortEdgeNames[kPorts] = {"edge_port_0", "edge_port_1", "edge_port_2"};
inline constexpr auto kAddressRequest = fieldRun<Field<Bool>>(kFields, kAddressRequestNames);
inline constexpr auto kMaskRequest = fieldRun<Field<Bool>>(kFields, kMaskRequestNames);
// The gateway needs a single request word, as it has only an address to set.
inline constexpr Field<Bool> kGatewayRequest = fieldOf(kFields, "req_gateway");
inline constexpr Field<Bool> kSntpRequest = fieldOf(kFields, "req_sntp");
// Last pass's pulse for each port. A rising edge is a pulse of 1 with a 0 stored here, so a pulse
// held at 1 counts once. There are five edge words, one for each pulse, against eight request
// words.
inline constexpr auto kPortEdge = fieldRun<Field<Bool>>(kFields, kPortEdgeNames);
inline constexpr Field<Bool> kGatewayEdge = fieldOf(kFields, "edge_gateway");
inline constexpr Field<Bool> kSntpEdge = fieldOf(kFields, "edge_sntp");

}  // namespace enetips
