// The controller's serial port "/tyCo/0" and the part of the kernel's tty driver that the
// runtime uses: open, read, write, ioctl with the kernel's requests, and the receive hook that
// the driver calls at interrupt level for every received character.
//
// On the host the line is one side of a pseudo-terminal pair; a serial client attaches to the
// other side (serialPortPath). Characters from the client are received at interrupt level as they
// arrive: the hook sees each one with the emulator's time, and the characters it keeps wait in the
// receive buffer for read. Tests can also put characters on the line at chosen (virtual) times
// with serialLineReceive. The line settings are kept and reported but change nothing on a
// pseudo-terminal; of the tty options only echo acts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/vxtypes.h"

namespace vx {

// ioctl requests.
inline constexpr int kFioNRead = 1;         // int*: characters waiting
inline constexpr int kFioFlush = 2;         // discard received and unsent characters
inline constexpr int kFioSetOptions = 3;    // tty options
inline constexpr int kFioBaudRate = 4;      // bits per second
inline constexpr int kFioGetOptions = 19;   // answers the tty options
inline constexpr int kFioProtoHook = 22;    // TyRdHook, or 0 to remove it
inline constexpr int kFioProtoArg = 23;     // the hook's first argument
inline constexpr int kSioHwOptsSet = 0x1005;
inline constexpr int kSioHwOptsGet = 0x1006;  // int*: hardware options
inline constexpr int kSioBoardSerial = 0x1101;  // the board's serial mode word

// tty options.
inline constexpr int kOptEcho = 0x01;
inline constexpr int kOptTandem = 0x04;  // XON/XOFF flow control

// Hardware options (character format).
inline constexpr int kCSize = 0x0c;
inline constexpr int kCS7 = 0x08;
inline constexpr int kCS8 = 0x0c;
inline constexpr int kStopB = 0x20;
inline constexpr int kParEnb = 0x40;
inline constexpr int kParOdd = 0x80;

// The receive hook: called at interrupt level with its argument and the character; non-zero
// drops the character.
using TyRdHook = int (*)(std::intptr_t arg, int character);

int ttyOpen(const char* name, int flags);  // a handle, or ERROR for an unknown device
STATUS ttyClose(int handle);
// Takes up to length waiting characters; never waits (0 when none are waiting).
int ttyRead(int handle, void* buffer, int length);
// Answers the number of characters the line took, ERROR for a bad handle.
int ttyWrite(int handle, const void* buffer, int length);
// OK or ERROR; kFioGetOptions answers the options.
int ttyIoctl(int handle, int request, std::intptr_t argument);

// The board's RS-485 transmit driver (the serial register bytes of the controller's board).
void ttyRs485Enable(bool on);

// ---- host and simulation side ----

// The path of the pseudo-terminal's other side, created on first use; empty when the host
// cannot create one.
const char* serialPortPath();

// Puts characters on the line now, as received at interrupt level (from a handler raised with
// Emulator::raiseAt at the time of choice, or from a task, which raises one at once).
void serialLineReceive(const void* bytes, std::size_t count);

struct SerialLineSettings {
  int baud = 9600;
  int options = 0;
  int hwOptions = kCS8;
  int boardMode = 0;
  bool rs485 = false;
  int opens = 0;                 // handles open
  std::uint32_t overruns = 0;    // characters lost to a full receive buffer
};
SerialLineSettings serialLineSettings();

}  // namespace vx
