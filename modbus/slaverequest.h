// One request to a slave port, checked and carried out in place: the frame buffer that held the
// request holds the reply afterwards.
#pragma once
#include <cstdint>

#include "modbus/ModbusTypes.h"

// What a request needs of its port.
struct ModSlaveTables {
  ModbusTableRef coils, discretes, inputRegs, holdingRegs;
  const BoolWord* coilWriteEnable;
  const BoolWord* regWriteEnable;
  std::int32_t instance;
  std::int32_t bitLimit, regLimit;  // largest reads of the transport
  std::int32_t force;               // every written item is mirrored, changed or not
};

// Largest writes of the protocol.
inline constexpr std::int32_t kModMaxWriteBits = 1968;
inline constexpr std::int32_t kModMaxWriteRegs = 123;

// Exception codes.
enum : std::int32_t { kExcIllegalFunction = 1, kExcIllegalAddress = 2, kExcIllegalValue = 3 };
inline constexpr std::int32_t kModDrop = -1;  // nothing to answer

// Answers 0 when the buffer holds the reply, an exception code to answer instead, or kModDrop for
// a frame too short to carry a function code.
[[nodiscard]] std::int32_t mod_serveRequest(const ModSlaveTables& port, ModbusFrameBuffer* b);

// Turns the request in the buffer into the exception response and sends it.
void moderror(std::int32_t device, ModbusFrameBuffer* b, std::int32_t code,
              void (*write)(std::int32_t, ModbusFrameBuffer*));
