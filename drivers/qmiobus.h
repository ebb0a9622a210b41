// Register access of the controller board's FPGA: the 16-bit accesses of the register file, the
// 32-bit and block accesses built on them, the serialised read-modify-write of a shared register,
// and the bus layer's VME calls, which this board does not have.
#pragma once
#include <cstdint>

#include "image/fpga.h"

// A 32-bit register is the big-endian pair of 16-bit registers at `address` and `address` + 2;
// each access runs with interrupts locked.
[[nodiscard]] std::uint32_t QMIO_fpgaRdUint32(std::uint32_t address);
void QMIO_fpgaWrUint32(std::uint32_t address, std::uint32_t value);
// Copies of `count` 32-bit words; interrupts are locked in short stretches. Return 0.
std::int32_t QMIO_fpgaRead(std::uint32_t address, std::uint32_t* buffer, std::int32_t count);
[[nodiscard]] std::int32_t QMIO_fpgaWrite(std::uint32_t address, const std::uint32_t* buffer, std::int32_t count);

// Clears `clear` and sets `set` in a register in one step: the control, mask, relay and LED
// registers are changed from several tasks and the interrupt level, so the read and the write
// are never split by another writer.
void fpgaModify(std::uint32_t address, std::uint16_t clear, std::uint16_t set);

// The VME bus layer: fixed results, nothing reaches a bus.
[[nodiscard]] std::int32_t QMIO_vmeOpen();
void QMIO_vmeClose();
[[nodiscard]] std::uint32_t QMIO_vmeRdUint32(std::uint32_t address);
std::uint16_t QMIO_vmeRdUint16(std::uint32_t address);
[[nodiscard]] std::uint8_t QMIO_vmeRdUint8(std::uint32_t address);
[[nodiscard]] std::int32_t QMIO_vmeRdReal1616(std::uint32_t address);
float QMIO_vmeRdReal(std::uint32_t address);
[[nodiscard]] std::int32_t QMIO_vmeRead(std::uint32_t address, void* buffer, std::int32_t count);
[[nodiscard]] std::int32_t QMIO_vmeWrite(std::uint32_t address, const void* buffer, std::int32_t count);
[[nodiscard]] std::int32_t vmeReadCheck(std::uint32_t address);
void QMIO_vmeWrReal(std::uint32_t address, float value);
void QMIO_vmeWrUint16(std::uint32_t address, std::uint16_t value);
void QMIO_vmeWrUint32(std::uint32_t address, std::uint32_t value);
void QMIO_vmeWrReal1616(std::uint32_t address, std::int32_t value);
void QMIO_vmeWrUint8(std::uint32_t address, std::uint8_t value);
void QMIO_AssertIOReset();
void QMIO_UnAssertIOReset();
