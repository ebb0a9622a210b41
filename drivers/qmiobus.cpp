/*
 * Builds 32-bit, block and read-modify-write FPGA accesses from the 16-bit ones, holding
 * interrupts locked so that no interrupt handler can come between the halves of a word. Block
 * copies share copyWords, which reopens interrupts at intervals to bound the time they stay
 * locked. The VME functions at the end touch no hardware and return constants.
 */
#include "drivers/qmiobus.h"

#include "image/board.h"
#include "image/kernel.h"

std::uint32_t QMIO_fpgaRdUint32(std::uint32_t address) {
  int key = vx::intLock();
  // The upper half is widened before the shift: 0x1234 at address and 0x5678 at address + 2 give
  // 0x12345678.
  std::uint32_t value = static_cast<std::uint32_t>(QMIO_fpgaRdUint16(address)) << 16 | QMIO_fpgaRdUint16(address + 2);
  vx::intUnlock(key);
  return value;
}

void QMIO_fpgaWrUint32(std::uint32_t address, std::uint32_t value) {
  int key = vx::intLock();
  QMIO_fpgaWrUint16(address, static_cast<std::uint16_t>(value >> 16));
  QMIO_fpgaWrUint16(address + 2, static_cast<std::uint16_t>(value & 0xFFFFu));
  vx::intUnlock(key);
}

namespace {

// Interrupts are let in after the first `first` words and then after every further `every`.
template <typename Copy>
void copyWords(std::int32_t count, std::int32_t first, std::int32_t every, Copy copy) {
  int key = vx::intLock();
  std::int32_t sinceUnlock = 0, window = first;
  for (std::int32_t i = 0; i < count; ++i) {
    copy(i);
    // With first 4, every 5 and count 12, interrupts open after words 4 and 9, and finally after
    // 12. The i + 1 < count test skips a needless relock after the last word. Since a window can
    // open between words, a block is not one consistent snapshot.
    if (++sinceUnlock == window && i + 1 < count) {
      vx::intUnlock(key);
      key = vx::intLock();
      sinceUnlock = 0;
      window = every;
    }
  }
  vx::intUnlock(key);
}

}  // namespace

std::int32_t QMIO_fpgaRead(std::uint32_t address, std::uint32_t* buffer, std::int32_t count) {
  // A null buffer or a count of zero or less returns the same 0 as a finished copy.
  if (!buffer || count <= 0) return 0;
  copyWords(count, 4, 5, [&](std::int32_t i) {
    std::uint32_t a = address + 4u * static_cast<std::uint32_t>(i);
    buffer[i] = static_cast<std::uint32_t>(QMIO_fpgaRdUint16(a)) << 16 | QMIO_fpgaRdUint16(a + 2);
  });
  return 0;
}

std::int32_t QMIO_fpgaWrite(std::uint32_t address, const std::uint32_t* buffer, std::int32_t count) {
  if (!buffer || count <= 0) return 0;
  copyWords(count, 5, 6, [&](std::int32_t i) {
    std::uint32_t a = address + 4u * static_cast<std::uint32_t>(i);
    QMIO_fpgaWrUint16(a, static_cast<std::uint16_t>(buffer[i] >> 16));
    QMIO_fpgaWrUint16(a + 2, static_cast<std::uint16_t>(buffer[i] & 0xFFFFu));
  });
  return 0;
}

void fpgaModify(std::uint32_t address, std::uint16_t clear, std::uint16_t set) {
  int key = vx::intLock();
  // Clearing comes first, so a bit in both masks ends up set: 0x00F0 with clear 0x0030 and set
  // 0x0011 becomes 0x00D1.
  auto value = static_cast<std::uint16_t>((QMIO_fpgaRdUint16(address) & ~clear) | set);
  QMIO_fpgaWrUint16(address, value);
  vx::intUnlock(key);
}

std::int32_t QMIO_vmeOpen() { return 0; }
void QMIO_vmeClose() {}
std::uint32_t QMIO_vmeRdUint32(std::uint32_t) { return 0; }
// 1234 is a constant for every address, not a register value.
std::uint16_t QMIO_vmeRdUint16(std::uint32_t) { return 1234; }
std::uint8_t QMIO_vmeRdUint8(std::uint32_t) {
  vx::printf("QMIO_vmeRdUint8() not implemented for Undefined CPU\n");
  return 0;
}
std::int32_t QMIO_vmeRdReal1616(std::uint32_t) { return 1234; }
float QMIO_vmeRdReal(std::uint32_t) { return 1234.0f; }
// Returns 0 without filling the buffer, so the caller's contents stay as they were.
std::int32_t QMIO_vmeRead(std::uint32_t, void*, std::int32_t) { return 0; }
std::int32_t QMIO_vmeWrite(std::uint32_t, const void*, std::int32_t) { return 0; }
std::int32_t vmeReadCheck(std::uint32_t) { return 0; }
void QMIO_vmeWrReal(std::uint32_t, float) {}
void QMIO_vmeWrUint16(std::uint32_t, std::uint16_t) {}
void QMIO_vmeWrUint32(std::uint32_t, std::uint32_t) {}
void QMIO_vmeWrReal1616(std::uint32_t, std::int32_t) {}
void QMIO_vmeWrUint8(std::uint32_t, std::uint8_t) {}
void QMIO_AssertIOReset() {}
void QMIO_UnAssertIOReset() {}
