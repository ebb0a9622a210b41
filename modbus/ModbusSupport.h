// Error values, counters and the partner mirroring of everything the Modbus tasks write into the
// application: each value is first offered to the partner controller and written locally only
// when that offer succeeded.
#pragma once
#include <cstdint>

#include "modbus/ModbusTypes.h"

// System message types of the Modbus stack.
enum : std::uint32_t {
  kSysModServed = 0x2201,
  kSysModItem = 0x2208,
  kSysModPoll = 0x2211,
  kSysModError = 0x2221,
  kSysIntWrite = 0x9000,
};

// Item values of kSysModItem: the kind in the upper half, the bit or register in the lower.
inline constexpr std::uint32_t kModItemBit = 0x50000;
inline constexpr std::uint32_t kModItemReg = 0x60000;

[[nodiscard]] std::uint32_t MOD_SendSysMessage_S_T_CMD(std::int32_t index);
[[nodiscard]] std::uint32_t MOD_SendSysMessage_S6_CMD(std::int32_t instance, std::uint32_t value, std::int32_t index);
[[nodiscard]] std::uint32_t MOD_SendSysMessage_M_T_CMD(std::int32_t instance);
[[nodiscard]] std::uint32_t MOD_SendSysMessage_M_M_CMD(std::int32_t instance, std::uint32_t value, std::uint32_t extra);

// Counts an error and records its code; answers the result of the code's message.
std::uint32_t set_error_exception(std::int32_t* errorCount, std::int32_t* errorCode, std::int32_t code,
                                  std::int32_t instance);
// Writes a master link's error value (only 0 on a device of the partner controller).
void MOD_SetErrorValue(std::uint32_t* errorWord, const ModbusMasterRequest* entry, std::int32_t device,
                       std::int32_t instance, std::uint32_t value);

// The index of an int32 variable in mr_i.
[[nodiscard]] std::int32_t Fetch_tCntIValAddress(const std::int32_t* variable);

// A configuration error of the stack, as application event 6.
int QMIO_SendAppSysError(const char* text);

// The redundancy hold-off: a backup that comes into service forces every item of the following
// writes to be mirrored until the countdown has run out.
struct ModRedundancyState {
  std::int32_t lastBackup = -1;
  std::int32_t force = 0;
  std::int32_t countdown = 10;
};
void CheckRedundantCpusModbusSlave(std::int32_t* last, std::int32_t* force, std::int32_t* countdown,
                                   std::int32_t decide);

void ModTaskEnable();
