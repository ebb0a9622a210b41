// ENET_IPS: the Ethernet ports' and the time client's settings requests. The 80 ms pass turns the
// rising edges of its pulses into request flags; the chassis supervisor task serves them through
// the operating image's settings services and reads the results back into the outputs
// (drivers/enetipsblock.h).
#pragma once
#include "blocks/fielddefs.h"

namespace enetips {

inline constexpr int kPorts = 3;
inline constexpr int kOctetsPerPort = 8;  // address 1 .. 4, then mask 1 .. 4

enum : int {
  kPortOutputs = 0,  // per port: address octets 4, mask octets 4, broadcast octets 4
  kGatewayOctets = kPortOutputs + 12 * kPorts,
  kSntpOctets = kGatewayOctets + 4,
  kSntpRateRead = kSntpOctets + 4,
  kSntpTimeoutRead,
  kGatewayText,
  kSntpText,
  kMacText,  // one per port
  kSntpEnabled = kMacText + kPorts,
  kSntpFault,
  kSetPort,  // one per port
  kSetGateway = kSetPort + kPorts,
  kSetSntp,
  kSntpRate,
  kSntpTimeout,
  kSntpEnable,
  kPortOctetsIn,  // kOctetsPerPort per port
  kGatewayIn = kPortOctetsIn + kOctetsPerPort * kPorts,
  kSntpIn = kGatewayIn + 4,
  kRequests = kSntpIn + 4,  // address and mask of each port, then gateway, then time client
  kEdges = kRequests + 2 * kPorts + 2,  // the previous pulse of each port, the gateway's, the client's
  kFieldCount = kEdges + kPorts + 2,
};

constexpr int addressOut(int port, int octet) { return kPortOutputs + 12 * port + octet; }
constexpr int maskOut(int port, int octet) { return kPortOutputs + 12 * port + 4 + octet; }
constexpr int broadcastOut(int port, int octet) { return kPortOutputs + 12 * port + 8 + octet; }
constexpr int addressRequest(int port) { return kRequests + 2 * port; }
constexpr int maskRequest(int port) { return kRequests + 2 * port + 1; }
inline constexpr int kGatewayRequest = kRequests + 2 * kPorts;
inline constexpr int kSntpRequest = kGatewayRequest + 1;

using namespace fields;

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
static_assert(sizeof kFields / sizeof kFields[0] == kFieldCount, "the positions above");

}  // namespace enetips
