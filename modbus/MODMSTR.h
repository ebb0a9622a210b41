// The master links: one task "do_modmstr" per link polls one remote slave through a fixed table
// of requests, reading into the link's tables and writing from them.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"
#include "modbus/ModbusTypes.h"

extern vx::TASK_ID _modMPid[kModbusInstanceLimit];

// Successful polls per link instance, read by the links' rate-group pieces.
inline constexpr int kModbusLoopers = 7;
extern std::uint32_t ModbusLooper[kModbusLoopers];

// The hold-off queue of a link: delays relative to the slots before them.
inline constexpr int kModQueueSlots = 16;
struct ModbusRequestQueue {
  std::uint32_t head = 0, tail = 0;
  struct Slot {
    std::int32_t delay;
    std::uintptr_t key;
  } slot[kModQueueSlots] = {};
};
[[nodiscard]] std::int32_t modqput(ModbusRequestQueue* q, std::int32_t delay, std::uintptr_t key);
[[nodiscard]] std::int32_t modqon(const ModbusRequestQueue* q, std::uintptr_t key);
[[nodiscard]] std::int32_t modqrmv(ModbusRequestQueue* q);

// The peer's socket address from the entry's octet and server-port variables.
void ModMstr_SetIp(const ModbusMasterRequest* entry, ModbusFrameBuffer* buffer);
// The reply check: 0, the reply status, an exception code (kModTimeout above 15), kModOtherAddress,
// kModOtherFunction, kModTooShort for a reply too short for what it must hold.
[[nodiscard]] std::int32_t ckmoderr(const ModbusFrameBuffer* reply, const ModbusFrameBuffer* request);
// The items of `asked` that a read reply passed by ckmoderr carries (function 1 or 2: bits, 3 or 4:
// registers), from its byte count and the bytes received after it.
[[nodiscard]] std::int32_t mod_replyItems(const ModbusFrameBuffer* reply, std::uint8_t function, std::int32_t asked);

// Creates the link's task; answers its id, or 0 (empty table, refused instance, no memory).
vx::TASK_ID modmstr(std::int32_t* port, std::int32_t* mode, const void* modbusRead, std::uint32_t* coilWrite,
                    std::uint32_t* bitRead, std::uint16_t* regRead, std::uint16_t* regWrite,
                    const ModbusMasterRequest* requests, std::uint32_t* statusRecord, std::int32_t* elapsedMs,
                    std::int32_t* cycleMs, std::int32_t errorWordSelector, std::int32_t instance, std::int32_t zero);

void do_modmstr(std::intptr_t linkBlock);
