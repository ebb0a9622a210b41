// The CANopen stack's calls and the buffers it shares with the network supervision and the
// unpacking of network B.
#pragma once
#include <cstdint>

struct CanOpenFrame;  // the frame between the stack and the driver glue

// One received PDO as the application reads it: a new-data flag and the eight data bytes.
struct RxPdoBufferEntry {
  std::uint8_t newData;  // 1 when a new PDO has arrived
  std::uint8_t data[8];
};
inline constexpr int kRxPdoBufferBSlots = 13;
extern RxPdoBufferEntry RxPdoBufferB[kRxPdoBufferBSlots];
extern std::uint32_t COisused[3];  // networks A, B, C

void init_can_protocols();
[[nodiscard]] std::int32_t CanOpen(std::int32_t port, std::int32_t periodMs);
[[nodiscard]] std::int32_t CanOpenClose(std::int32_t port);
[[nodiscard]] std::int32_t CanOpenNodeGoPreOperational(std::int32_t port, std::int32_t nodeId);
// The SYNC sends of the I/O gathers, one frame buffer per network.
extern CanOpenFrame NmtCanMessageBufferA, NmtCanMessageBufferB, NmtCanMessageBufferC;
[[nodiscard]] std::int32_t CanOpenSendNmtNow(std::int32_t port, std::uint32_t cobId, CanOpenFrame* frame, std::int32_t length);
