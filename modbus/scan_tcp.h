// The Modbus TCP server: one listener on port 502 that hands each connection, with its first
// request, to the TCP slave port whose slave address equals the request's unit id.
#pragma once
#include <cstdint>

#include "modbus/ModbusTypes.h"

// The slave ports reachable through the server; the table ends with an entry whose port index is
// negative. Array codes of the port variable: 1 mr_i, 2 dn_i, 3 up_i.
struct TcpModsEntry {
  std::int32_t array;
  std::int32_t portIndex;
  std::int32_t addressIndex;  // in mr_i
};
inline constexpr int kTcpModsEntries = 8;
extern TcpModsEntry TCPMods[kTcpModsEntries + 1];

// The first request of a handed-over connection, header included, and its byte count.
inline constexpr int kTcp502Bytes = 262;
extern std::uint8_t Tcp502Buf[kTcp502Bytes];
extern std::int32_t Tcp502ct;

inline constexpr std::int32_t TCP_scan_timeout = 21000;
inline constexpr int kModbusTcpPort = 502;

// Listening device by processor slot.
extern std::int32_t TCPModPort, TCPModPortB, TCPModPortC;

void scan_tcp(std::intptr_t);
