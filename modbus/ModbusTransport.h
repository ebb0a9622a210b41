// The frame transports of the Modbus tasks: RTU and ASCII on the serial port, RTU frames in UDP
// datagrams, and Modbus TCP as server (slave side) and client (master side). A read receives one
// frame into the buffer and sets its status and length; a write sends the buffer's frame.
#pragma once
#include <cstdint>

#include "modbus/ModbusTypes.h"

using ModReadFn = void (*)(std::int32_t device, ModbusFrameBuffer* buffer);
using ModWriteFn = void (*)(std::int32_t device, ModbusFrameBuffer* buffer);

// Largest reads of the serial and datagram transports.
inline constexpr int kRtuReadBytes = 252;
inline constexpr int kAsciiReadChars = 252;

void rtu_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void rtu_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);
void asc_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void asc_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);
// The ASCII read keeps what a read of the port brought after the line it ended for the port's
// next read; this drops it.
void asc_forget(std::int32_t device);
void udp_modread(std::int32_t device, ModbusFrameBuffer* buffer);
// Drops the datagrams waiting on a UDP device's socket: a master link's read takes the first one
// that comes for the reply.
void udp_forget(std::int32_t device);
void udp_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);
void tcp_server_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void tcp_server_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);
void tcp_client_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void tcp_client_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);

// The TCP entries go through a descriptor, so that another TCP stack can stand in.
struct ModbusClassicDescriptor {
  ModReadFn serverRead;
  ModReadFn clientRead;
  ModWriteFn serverWrite;
  ModWriteFn clientWrite;
};
extern const ModbusClassicDescriptor* ModbusDescriptorPtr;
void QMtcp_server_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void QMtcp_client_modread(std::int32_t device, ModbusFrameBuffer* buffer);
void QMtcp_server_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);
void QMtcp_client_modwrite(std::int32_t device, ModbusFrameBuffer* buffer);

// Maps a device call's failure result to a receive status (-1); any other result: 0.
[[nodiscard]] std::int32_t QMSetModStatusValue(std::int32_t result, ModbusFrameBuffer* buffer);

// Closes a TCP device's connection (kind 'f' only): abortive close, port status 12, and a 200 ms
// pause when wait is 1.
void MOD_ShutdownTCPSocket(std::int32_t device, std::int32_t wait);

// Frame decoders shared by the reads, for checks without a device: a received RTU frame (check
// field included) or ASCII line into the buffer's frame, setting status and length.
void mod_decodeRtu(const std::uint8_t* bytes, std::int32_t count, ModbusFrameBuffer* buffer);
void mod_decodeAscii(const char* line, std::int32_t count, ModbusFrameBuffer* buffer);
// A received Modbus TCP message (header included) into the buffer: false when its length field
// is no Modbus TCP length (2..254) or disagrees with the bytes received.
[[nodiscard]] bool mod_decodeMbap(const std::uint8_t* bytes, std::int32_t count, ModbusFrameBuffer* buffer);
