// The socket drivers: TCP connections (kinds 'f' and 'q') and UDP datagram endpoints (kind 'c')
// as devices of the device table.
//
// A UDP device owns its socket, bound at init to the entry's local port; a TCP device holds a
// socket that its user creates, connects or accepts and stores in the port record. Firewall rules
// for the devices' ports go through optional platform services.
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "image/vxtypes.h"
#include "platform/qmiodev.h"

// The socket port record, reached through the entry's parameter word.
struct SockPortRecord {
  vx::SEM_ID devMutex;  // UDP: "devMutex%d", held during init and between open and close; TCP: 0
  std::int32_t socket;  // -1: none
  // Where UDP writes go. A receive stores its sender here when no peer host is configured or the
  // sender is the configured host; a datagram from another host is answered once (replyTo) and
  // leaves this address as it was.
  sockaddr_in peer;
  sockaddr_in configuredPeer;  // from RodeEthPortIP / RodeEthPortNum at init
  std::int32_t timeout;        // receive time-out: TCP milliseconds, UDP 5 ms units; 0: none
  sockaddr_in replyTo;         // the sender that the next UDP write answers, when replyPending
  std::int32_t replyPending;
};

// The peer that the application's configuration assigns to each socket device, by device number.
extern std::uint32_t RodeEthPortIP[ndevs];   // IPv4 address, host order
extern std::uint32_t RodeEthPortNum[ndevs];  // port (low 16 bits)

// TCP.
[[nodiscard]] std::int32_t vxtcpinit_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxtcpopen_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxtcpclose_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxtcpread_WSock(DevTabEntry* entry, void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t vxtcpwrite_WSock(DevTabEntry* entry, const void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t vxtcpgetc_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxtcpputc_WSock(DevTabEntry* entry, std::int32_t character);
// One Modbus TCP message: the 6-byte header and the body its length byte announces, into a
// buffer of `length` bytes. Answers 6 + body length, or QMIO_TIMEOUT.
[[nodiscard]] std::int32_t vxtcprecv_WSock(DevTabEntry* entry, void* buffer, std::int32_t length, std::int32_t flags,
                                           sockaddr* source, std::int32_t* sourceLength);
[[nodiscard]] std::int32_t vxtcpsend_WSock(DevTabEntry* entry, const void* buffer, std::int32_t length,
                                           std::int32_t flags, const sockaddr* target, std::int32_t targetLength);
[[nodiscard]] std::int32_t vxtcpcntl_WSock(DevTabEntry* entry, std::int32_t code, std::intptr_t value,
                                           std::intptr_t value2);
[[nodiscard]] std::int32_t vxtcpKill_WSock(DevTabEntry* entry);

// UDP.
[[nodiscard]] std::int32_t vxudpinit_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxudpopen_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxudpclose_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxudpread_WSock(DevTabEntry* entry, void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t vxudpwrite_WSock(DevTabEntry* entry, const void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t vxudpgetc_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t vxudpputc_WSock(DevTabEntry* entry, std::int32_t character);
[[nodiscard]] std::int32_t vxudprecvfrom_WSock(DevTabEntry* entry, void* buffer, std::int32_t length,
                                               std::int32_t flags, sockaddr* source, std::int32_t* sourceLength);
[[nodiscard]] std::int32_t vxudpsendto_WSock(DevTabEntry* entry, const void* buffer, std::int32_t length,
                                             std::int32_t flags, const sockaddr* target, std::int32_t targetLength);
[[nodiscard]] std::int32_t vxudpcntl_WSock(DevTabEntry* entry, std::int32_t code, std::intptr_t value,
                                           std::intptr_t value2);
[[nodiscard]] std::int32_t vxudpKill_WSock(DevTabEntry* entry);

// Entry points that no device uses.
[[nodiscard]] std::int32_t XKRvxtcprecv_WSock(DevTabEntry* entry, void* buffer, std::int32_t length, std::int32_t flags,
                                              sockaddr* source, std::int32_t* sourceLength);
[[nodiscard]] std::int32_t vxtcpupdate_WSock(DevTabEntry* entry);
[[nodiscard]] std::int32_t xudpupdate_WSock(DevTabEntry* entry);
std::int32_t xionullblock_WSock(DevTabEntry* entry);
std::int32_t vxionull_WSock(DevTabEntry* entry);

// IPv4 multicast for any UDP socket, on the local address of an Ethernet interface.
[[nodiscard]] std::int32_t vxMCastAddMembership(std::int32_t socket, const char* group, std::int32_t interface);
[[nodiscard]] std::int32_t vxMCastDropMembership(std::int32_t socket, const char* group, std::int32_t interface);
[[nodiscard]] std::int32_t vxMCastSetIF(std::int32_t socket, std::int32_t interface);

// The families' entry points, for QMIO_devRegisterDriver.
const DevDriver& QMIO_tcpDriver();
const DevDriver& QMIO_udpDriver();
