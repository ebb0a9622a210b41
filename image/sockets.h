// The kernel's socket calls on the host's sockets.
//
// A socket is a host descriptor. Levels, options and ioctl requests take the kernel's numbers
// (below) and are translated; addresses are the host's sockaddr_in (the controller's form has a
// length byte where the host has the high byte of the family; nothing in the runtime reads it).
// Error numbers left for errnoGet are the host's.
//
// Blocking calls wait as a host call (the task gives the CPU up), with time-outs in kernel time,
// and end when the socket is closed through sockClose by another task, when the calling task is
// deleted, or when the emulator stops. A bind to a port that EmulatorConfig::portMap moves goes
// to the host port; getsockname names the controller's port again. A bind to any address goes to
// EmulatorConfig::listenAddress, and so does a datagram socket that sends before it is bound. A
// host port a bind cannot take is told to EmulatorConfig::hostNotice as well.
//
// The sockets are on the emulator's plant network (EmulatorConfig::peerMap, mapPeer): connections
// and datagrams reach a plant address at the host endpoint mapped to it, and the sender of a
// datagram from a mapped endpoint is named by its plant address. An unmapped address (other than
// the host's loopback) is silent, as an absent unit on a plant network is: it answers nothing, so
// a connection to it is never made. A non-blocking connect answers EINPROGRESS, then EALREADY; a
// blocking one ends by the stack's connection time-out (kConnectTimeoutNs, kernel time) with
// ETIMEDOUT, as a connect whose host connection is not made by then does. Meanwhile the socket
// sends nothing (ENOTCONN), receives nothing and is never ready. A datagram to an unmapped address
// is lost on the way (hostNetwork lets it out), but for an answer to the sender of a datagram the
// socket received, which goes back wherever the sender is; so does what a connection that a
// client made to one of the controller's servers carries.
#pragma once
#include <sys/select.h>

#include <cstdint>

#include "image/emulator.h"
#include "image/vxtypes.h"

struct sockaddr;
struct in_addr;

namespace vx {

// Levels and options.
inline constexpr int kSolSocket = 0xffff;
inline constexpr int kSoReuseAddr = 0x0004;
inline constexpr int kSoKeepAlive = 0x0008;
inline constexpr int kSoBroadcast = 0x0020;
inline constexpr int kSoLinger = 0x0080;
inline constexpr int kSoSndBuf = 0x1001;
inline constexpr int kSoRcvBuf = 0x1002;
inline constexpr int kSoSndTimeo = 0x1005;  // struct timeval, or an int of milliseconds
inline constexpr int kSoRcvTimeo = 0x1006;  // struct timeval, or an int of milliseconds
inline constexpr int kIpProtoIp = 0;
inline constexpr int kIpMulticastIf = 9;
inline constexpr int kIpMulticastTtl = 10;
inline constexpr int kIpMulticastLoop = 11;
inline constexpr int kIpAddMembership = 12;
inline constexpr int kIpDropMembership = 13;
inline constexpr int kIpProtoTcp = 6;
inline constexpr int kTcpNoDelay = 1;

// ioctl requests on a socket.
inline constexpr int kFionRead = 1;   // int*: bytes waiting
inline constexpr int kFionBio = 16;   // int*: non-zero for non-blocking

inline constexpr int kAfInet = 2;
inline constexpr int kSockStream = 1;
inline constexpr int kSockDgram = 2;

int socket(int domain, int type, int protocol);
STATUS bind(int s, const sockaddr* address, int length);
STATUS listen(int s, int backlog);
int accept(int s, sockaddr* address, int* length);
STATUS connect(int s, const sockaddr* address, int length);
// How long the stack tries to make a connection for a blocking connect (kernel time).
inline constexpr std::int64_t kConnectTimeoutNs = 75'000'000'000;
// Puts a peer of the plant network (the controller's view of it) at a host endpoint, such as the
// loopback port where a simulated unit listens, for the rest of the emulator's life; a host port
// of 0 takes it off the map again.
void mapPeer(NetEndpoint plant, NetEndpoint host);
int send(int s, const void* buffer, int length, int flags);
int sendto(int s, const void* buffer, int length, int flags, const sockaddr* to, int toLength);
int recv(int s, void* buffer, int length, int flags);
int recvfrom(int s, void* buffer, int length, int flags, sockaddr* from, int* fromLength);
// width: highest descriptor + 1; timeout null: no limit. Answers the number of ready descriptors,
// 0 after the time-out, ERROR on failure (also when a watched socket was closed meanwhile).
int select(int width, fd_set* readFds, fd_set* writeFds, fd_set* exceptFds, timeval* timeout);
STATUS setsockopt(int s, int level, int option, const void* value, int length);
STATUS getsockname(int s, sockaddr* address, int* length);
STATUS shutdown(int s, int how);
STATUS sockIoctl(int s, int request, std::intptr_t argument);  // the kernel's ioctl on a socket
STATUS sockClose(int s);                                        // the kernel's close on a socket

std::uint32_t inet_addr(const char* text);  // network order; 0xffffffff for bad text
STATUS inet_aton(const char* text, in_addr* address);
void inet_ntoa_b(in_addr address, char* text);  // text: at least 18 bytes
int hostGetByName(const char* name);            // IPv4 address in network order, or ERROR
STATUS gethostname(char* name, int length);

}  // namespace vx
