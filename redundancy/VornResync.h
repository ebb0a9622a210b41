// The resynchronisation task: searches for a joining backup, empties the message ring, sends the
// backup values and runs the run-time checks, every 5 ms on both controllers.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

inline constexpr std::uint32_t kResyncOfferWord = 0x52534F46u;    // "RSOF"
inline constexpr std::uint32_t kResyncRequestWord = 0x52535251u;  // "RSRQ"
inline constexpr std::uint32_t kResyncReadyWord = 0x52535244u;    // "RSRD"
inline constexpr std::uint32_t kBackupValuesMarker = 0x424B5556u; // "BKUV"

extern vx::TASK_ID vornRedResync;
extern std::uint32_t IAmAPickupCPU;
extern std::uint32_t _SYS_INFO_QMC_OLC_SWOVER;

void VornRedResync(std::intptr_t arg);
void CheckForBackupResync();
std::int32_t VornRedBackupResync();

// Values of the backup-values payload, by payload word (below 280): stored into this controller's
// buffer (the byte offset of the word there, -1 for a word outside the payload), read back from it,
// or read from the copy received from the partner (0 outside the payload).
std::int32_t loadBackupDataToBuf(std::int32_t word, float value);
std::int32_t loadBackupDataToBufInt(std::int32_t word, std::int32_t value);
float GetLocalDataFromBuf(std::int32_t word);
float GetBackupDataFromBuf(std::int32_t word);
std::int32_t GetBackupDataFromBufInt(std::int32_t word);
