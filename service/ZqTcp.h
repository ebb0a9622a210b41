// The TCP transport: up to eight service tools on TCP port 666, each message behind a 3-byte
// header, served one request at a time from the service task.
#pragma once
#include <cstdint>

#include "service/ZqTrnspt.h"

inline constexpr int kZqTcpPort = 666;
inline constexpr int kZqTcpSlots = 8;
inline constexpr int kZqTcpHeader = 3;
inline constexpr int kZqTcpInput = 1024;
inline constexpr int kZqTcpOutput = 4096;
inline constexpr int kZqTcpOutputUsed = 4095;
inline constexpr std::uint32_t kZqTcpIdleMs = 22000;
inline constexpr int kZqLoginName = 40;
// Requests served for one connection in one pass: enough for a tool's burst, small enough that
// a connection that never pauses leaves the others their turn.
inline constexpr int kZqTcpRequestsPerPass = 4;

// Channel bytes and channel-error codes of the header.
inline constexpr std::uint8_t kChannelConnect = 0;
inline constexpr std::uint8_t kChannelService = 1;
inline constexpr std::uint8_t kChannelIncomplete = 0xC0;
inline constexpr std::uint8_t kChannelBadLength = 0xD0;
inline constexpr std::uint8_t kChannelWrongState = 0xE0;
inline constexpr std::uint8_t kChannelUnsupported = 0xF0;

struct ZqTcpPort {
  ZqSession session;  // in use, security level, change permission
  std::int32_t socket;
  std::uint32_t lastActivity;  // ms
  std::uint32_t peerAddress;
  std::uint16_t pendingLength;
  std::uint8_t channel;
  std::uint8_t connected;
  std::uint8_t lastError;
  char userName[128];
};

struct ZqTcpBuffers {
  std::uint8_t input[kZqTcpInput];
  std::uint8_t output[kZqTcpOutput];
  std::uint16_t readPosition;
  std::uint16_t outputLength;
  std::uint16_t inputLength;
};

extern ZqTcpPort ZQTcpPorts[kZqTcpSlots];
extern ZqTcpBuffers TheTcpBuffers;
extern ZqTcpBuffers* pTcpBuffers;
extern std::int32_t listenerSocket;
extern std::uint32_t ZQRun;
extern std::int32_t ZqtcpAcceptIndex;

// Descriptor operations.
[[nodiscard]] std::int32_t TcpZqListener();
void TcpZqSlave();
[[nodiscard]] std::int32_t TcpZqClose();

// Change-permission pair of the TCP connections.
void TcpSetTokenForAll(std::uint8_t permission);
[[nodiscard]] int TcpChangeExcluded();

// Exported; nothing here calls it.
void tcpClearCurrentSocket();

// Serves the message bytes in the input as one request of the current slot and builds the reply
// with its header in the output (used by the slave pass; exposed for the request fuzzing).
void tcpServeInput(std::uint16_t length);
void tcpInstallPortInterface();
