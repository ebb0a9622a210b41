// Calls of the operating image that the emulator offers with nothing behind them: the image's
// clean-up at a stop, the lock of the SPI bus the console shares, its message log, and the
// interrupt-level enable. What they answer is what the controller's image answers when all is well.
#pragma once
#include <cstdint>

// Releases what the image allocated for the application: the emulator keeps nothing for it.
void QMCleanup();
// The SPI 5 bus lock: the emulated console has no bus to share, so both succeed at once (0).
std::int32_t QN_WaitSpi5Sem();
std::int32_t QN_SignalSpi5Sem();
// The image's message log: the text goes to the host's error stream; 0.
std::int32_t QMLogMsg(const char* text);
// Enables an interrupt level: the emulated interrupts are enabled by their connects; 0.
std::int32_t intEnable(std::int32_t level);
// The optional dual-redundancy query, found by the name "QMGetVornDR" (only a dual-redundant
// image offers it): nonzero on a dual-redundant board.
using QMGetVornDRFn = std::int32_t (*)();
