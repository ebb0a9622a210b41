// The serial-port driver: the controller's port "/tyCo/0" as device 1 of the device table.
//
// Line mode (text, Modbus ASCII) assembles lines and converts line ends; frame mode (Modbus RTU)
// has a hook at interrupt level time the silence between characters, drop frames that do not
// begin with the expected first character, and lets a read return a frame once the line has been
// silent for the inter-frame gap. Settings come through the control call.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"
#include "platform/qmiodev.h"

// A read waits in polls of this many milliseconds; its time-out is counted in them.
inline constexpr std::int32_t kTtyReadPollMs = 5;

// The port record, reached through the entry's parameter word.
struct TtyPortRecord {
  vx::SEM_ID devMutex;    // "devMutex%d": exclusive use between open and close, and per control call
  vx::SEM_ID wrMutex;     // "devWrMutex%d": one writer at a time
  vx::SEM_ID rdMutex;     // "devRdMutex%d": created and deleted, never taken
  std::int32_t inHandle;  // -1 while the port is not open
  std::int32_t outHandle;
  std::uint8_t baudIndex;     // into BaudTable
  std::uint8_t dataBits;      // 1: 7 bits, 2: 8 bits
  std::uint8_t stopBits;      // 1: one, 2: two, 3: one and a half for timing
  std::uint8_t parity;        // 1: none, 2: odd, 3..5: even
  std::uint8_t rxMode;        // 1: line mode, 2: frame mode
  std::uint8_t readEnd;       // 1: a line read ends after LF; 2: as soon as anything was copied
  std::uint8_t writeLineEnd;  // line mode: 3: last byte becomes CR + LF; 2: becomes CR
  std::uint8_t inputCr;       // line mode: 2: a received CR is dropped; else it becomes LF
  std::int32_t timeoutCount;  // polls before a read gives up; 0: no limit
  std::uint32_t lastRxTime;   // QMGetTimer of the last received character (interrupt level)
  std::uint32_t gap;          // microseconds of silence that end a frame
  std::uint32_t minGap;       // microseconds
  std::int32_t abortFlag;     // 1: a waiting read returns 0
  std::int32_t firstChar;     // a frame must begin with it to reach a reader
  std::int32_t lineFill;      // bytes waiting in lineBuf
  std::uint8_t lineBuf[256];
  std::int32_t dropFlag;      // 1 while the current frame's characters are dropped (interrupt level)
  std::uint32_t flushes;      // flushes so far, by which a line read tells whether one came meanwhile
};

inline constexpr int kBaudTableSize = 13;
extern const std::int32_t BaudTable[kBaudTableSize];  // index 0 is no valid selection
extern const std::int32_t ProtocolTable[2];           // receive modes 1 (line), 2 (frame)
extern std::uint32_t ttyWriteError;                  // writes the line took short

[[nodiscard]] std::int32_t xttyinit_VxCpu(DevTabEntry* entry);
[[nodiscard]] std::int32_t xttyopen_VxCpu(DevTabEntry* entry);
[[nodiscard]] std::int32_t xttyclose_VxCpu(DevTabEntry* entry);
[[nodiscard]] std::int32_t xttyread_VxCpu(DevTabEntry* entry, void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t xttywrite_VxCpu(DevTabEntry* entry, const void* buffer, std::int32_t length);
[[nodiscard]] std::int32_t xttygetc_VxCpu(DevTabEntry* entry);
[[nodiscard]] std::int32_t xttyputc_VxCpu(DevTabEntry* entry, std::int32_t character);
[[nodiscard]] std::int32_t xttycntl_VxCpu(DevTabEntry* entry, std::int32_t code, std::intptr_t value,
                                          std::intptr_t value2);
// Ends the device at DeleteDevs: removes the hook, closes the port, deletes the semaphores, frees
// the record and clears the parameter word.
[[nodiscard]] std::int32_t xttykill_VxCpu(DevTabEntry* entry);

// The receive hook, called at interrupt level with the port record for every received
// character; 1 drops the character.
int tyIRdHookFunction(std::intptr_t portRecord, int character);

// The microseconds of silence that end a frame at the record's line settings.
std::uint32_t TtyInterFrameGap(const TtyPortRecord& port);

// The serial family's entry points, for QMIO_devRegisterDriver(DevFamily::Serial, ...).
const DevDriver& QMIO_ttyDriver();
