// The operating image's CAN controller driver for the four MSCAN controllers (0..3 = A..D), on the
// simulated buses of image/canbus.h: controller n sits on bus n.
//
// A controller is opened with a parameter block that holds its bit timing, its acceptance filter
// and the four callbacks the driver runs from the controller's interrupt, always under the
// interrupt lock: receive (one call per accepted frame), error (the receiver flag register after
// an error or status change), transmit push (a frame the driver cannot load at once, to queue) and
// transmit pop (the driver asks for the next frame whenever a hardware transmit buffer is free).
// The three hardware buffers go onto the bus lowest priority byte first.
#pragma once
#include <cstdint>

// The controller's 32-byte message buffer: identifier registers at 0, 1, 4, 5; data at 8, 9, 12,
// 13, 16, 17, 20, 21; length at 24; transmit priority at 25; receive time stamp at 28, 29.
inline constexpr int kMscanBufferBytes = 32;

using MscanErrorCallback = void (*)(int controller, std::uint8_t receiverFlags);
using MscanRxCallback = void (*)(int controller, const std::uint8_t* buffer);
using MscanTxPushCallback = void (*)(int controller, const std::uint8_t* buffer);
using MscanTxPopCallback = int (*)(int controller, std::uint8_t* out);  // 1 when it filled out

struct MscanParameterBlock {
  std::int16_t state = 0;  // kept by the driver: non-zero while the controller is open
  std::uint32_t registerBase = 0;
  std::uint8_t control0 = 0;
  std::uint8_t control1 = 0;
  std::uint8_t busTiming0 = 0;  // bits 5..0: prescaler - 1
  std::uint8_t busTiming1 = 0;
  std::uint8_t rxInterruptEnable = 0;
  std::uint8_t acceptanceCode[8] = {};
  std::uint8_t acceptanceControl = 0;
  std::uint8_t acceptanceMask[8] = {};  // a set bit is "don't care"
  MscanErrorCallback onError = nullptr;
  MscanRxCallback onReceive = nullptr;
  MscanTxPushCallback onTxPush = nullptr;
  MscanTxPopCallback onTxPop = nullptr;
};

inline constexpr int kMscanControllers = 4;
inline constexpr std::uint32_t kMscanRegisterBase[kMscanControllers] = {0x80001300u, 0x80001380u, 0x80002300u,
                                                                         0x80002380u};
inline constexpr std::uint32_t kMscanReceiverFlags = 8;     // bits 5..4 receiver, 3..2 transmitter status
inline constexpr std::uint32_t kMscanTransmitterFlags = 12;  // bits 2..0: hardware buffer empty

// Hands the driver its parameter blocks, one per controller (block n for controller n).
std::int32_t MSCANInit(std::int32_t controllers, MscanParameterBlock* blocks);
// The controller id when opened, -1 when the id is unknown, not initialised or already open.
std::int32_t MSCANOpenController(std::int32_t controller, std::int32_t mode, MscanParameterBlock* block);
std::int32_t MSCANCloseController(std::int32_t controller);  // 0, or -1 when not open
void MSCANShutdown();                                         // closes every controller
// Queues a frame behind those already waiting (through the push callback) and loads free buffers.
std::int32_t MSCANTxRequest(std::int32_t controller, const std::uint8_t* buffer);

// Interrupt masks, each called with its controller's id.
std::int32_t MSCANAintEnable(std::int32_t controller);
std::int32_t MSCANBintEnable(std::int32_t controller);
std::int32_t MSCANCintEnable(std::int32_t controller);
std::int32_t MSCANDintEnable(std::int32_t controller);
std::int32_t MSCANAintDisable(std::int32_t controller);
std::int32_t MSCANBintDisable(std::int32_t controller);
std::int32_t MSCANCintDisable(std::int32_t controller);
std::int32_t MSCANDintDisable(std::int32_t controller);

// The interrupt objects of controllers A to C and their connection to the interrupt vector.
struct MsCanInterrupt {
  int controller;
};
extern MsCanInterrupt MSCANAInterrupt, MSCANBInterrupt, MSCANCInterrupt;
std::int32_t MSCANAConnect(MsCanInterrupt* object);
std::int32_t MSCANBConnect(MsCanInterrupt* object);
std::int32_t MSCANCConnect(MsCanInterrupt* object);
std::int32_t MSCANADisconnect(MsCanInterrupt* object);
std::int32_t MSCANBDisconnect(MsCanInterrupt* object);
std::int32_t MSCANCDisconnect(MsCanInterrupt* object);

// A plain read of a controller register byte (register base + offset); 0 outside the four blocks.
std::uint8_t MSCANRegisterRead8(std::uint32_t address);
