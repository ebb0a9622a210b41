// The glue between the stack and the operating image's MSCAN driver: opening and closing a
// controller, the transmit request with the loop-back of the own SYNC and NMT frames, the four
// interrupt callbacks, and the float helpers of PDO data.
#pragma once
#include <cstdint>

struct CanOpenFrame;
struct CanOpenImage;

using GetCanOpenImageFn = CanOpenImage* (*)(std::int32_t controllerId);

void CanOpenDriverAttachGetCanOpenImageCallBack(GetCanOpenImageFn lookup);
[[nodiscard]] std::int32_t CanOpenDriverOpen(CanOpenImage* record);   // the controller id, or -1
[[nodiscard]] std::int32_t CanOpenDriverClose(CanOpenImage* record);  // 0, or -1
void CanOpenDriverTxRequest(std::int32_t controllerId, const CanOpenFrame* frame);
void CanOpenDriverUpdateFlags(CanOpenImage* record);
void CanOpenDriverDisableInterrupts(int* key);
void CanOpenDriverRestoreInterrupts(int key);
[[nodiscard]] std::int32_t CanOpenDriverGetCanControllerStatus(const CanOpenImage* record);
void CanOpenDriverRxRequest();

void CanOpenHandlerRx(int controllerId, const std::uint8_t* buffer);
void CanOpenHandlerError(int controllerId, std::uint8_t receiverFlags);
void CanOpenHandlerTxPush(int controllerId, const std::uint8_t* buffer);
[[nodiscard]] int CanOpenHandlerTxPop(int controllerId, std::uint8_t* out);

void CanOpenImageDump(std::int32_t controllerId);

[[nodiscard]] std::uint32_t QMGetCanOpenRevision();
[[nodiscard]] std::uint32_t QMGetCanOpenSerialNumber();
[[nodiscard]] std::uint32_t QMGetCanOpenPartNumber();

void WriteFloatToCan(std::uint8_t* bytes, float value);
float ReadFloatFromCan(const std::uint8_t* bytes);

// The transmit-pop state of each controller.
extern std::uint8_t CanMsgPriority[4];
extern std::uint8_t MsgOnDeck[4];
extern std::uint8_t MSCANMessage[4][32];
extern std::int16_t FifoStatus[4];

inline constexpr std::uint32_t kSyncTimerRegister = 0x8080F026u;
