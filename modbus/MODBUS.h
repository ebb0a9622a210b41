// The Modbus slave ports: one task "do_modbus" per port, serving the port's four tables to a
// master on the serial port (ASCII or RTU), a UDP socket or a TCP connection.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"
#include "modbus/ModbusTypes.h"

extern vx::TASK_ID _modSPid[kModbusInstanceLimit];

// Creates the port's task; answers its id, or 0 when the instance is refused or no memory is
// left (each reported as an application error).
vx::TASK_ID modbus(std::int32_t* port, std::int32_t* address, std::int32_t* mode, const void* modbusRead,
                   void* coils, std::int32_t coilFirst, std::int32_t coilCount, void* discretes,
                   std::int32_t discreteFirst, std::int32_t discreteCount, void* inputRegs, std::int32_t inputFirst,
                   std::int32_t inputCount, void* holdingRegs, std::int32_t holdingFirst, std::int32_t holdingCount,
                   std::int32_t* errorCount, std::int32_t* servedCount, std::int32_t* errorCode, std::int32_t instance,
                   std::int32_t zero, float* tcpTimeout, BoolWord* coilWriteEnable, BoolWord* regWriteEnable);

void do_modbus(std::intptr_t configBlock);
