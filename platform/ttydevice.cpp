#include "platform/ttydevice.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "image/board.h"
#include "image/kernel.h"
#include "image/serialport.h"
#include "platform/qmosproc.h"

const std::int32_t BaudTable[kBaudTableSize] = {0,    110,   300,   600,   1200,  1800, 2400,
                                                4800, 9600, 19200, 38400, 57600, 115200};
const std::int32_t ProtocolTable[2] = {1, 2};
std::uint32_t ttyWriteError = 0;

namespace {

constexpr const char* kPortName = "/tyCo/0";
constexpr std::uint8_t kLineMode = 1;
constexpr std::uint8_t kReadEndLf = 1;
constexpr std::uint8_t kReadEndAny = 2;
constexpr std::uint8_t kCrDropped = 2;
constexpr std::uint8_t kWriteCrLf = 3;
constexpr std::uint8_t kWriteCr = 2;
constexpr std::uint32_t kInitialGapUs = 1750;
constexpr int kBaud9600Index = 8;
constexpr int kBaud38400Index = 10;
constexpr std::uint32_t kOffPauseMs = 100;
constexpr std::uint32_t kOtherSlotPauseMs = 1000;
constexpr auto kReadPollMs = static_cast<std::uint32_t>(kTtyReadPollMs);
constexpr std::uint32_t kGetcPollMs = 10;
constexpr int kLineBufSize = static_cast<int>(sizeof(TtyPortRecord::lineBuf));

TtyPortRecord* recordOf(DevTabEntry* e) {
  return e->pram != nullptr ? static_cast<TtyPortRecord*>(*e->pram) : nullptr;
}

bool otherSlot(const DevTabEntry* e) { return e->slot != CpuSlot; }

std::int32_t switchedOff() {
  QMOS_SleepMillisec(kOffPauseMs);
  return QMIO_REFUSED;
}

int waiting(const TtyPortRecord* p) {
  int n = 0;
  if (vx::ttyIoctl(p->inHandle, vx::kFioNRead, reinterpret_cast<std::intptr_t>(&n)) != vx::OK) return 0;
  return n;
}

vx::SEM_ID createNamed(const char* pattern, int dev) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, dev);
  return QMOS_CreateSemaphore(name, 1, 1);
}

// The interrupt hook reads these while a task may change them.
template <typename T, typename V>
void setShared(T& field, V value) {
  int key = vx::intLock();
  field = static_cast<T>(value);
  vx::intUnlock(key);
}

// Puts the bytes on the line in one write where they fit, so that a line leaves as one piece.
int writeWithEnding(std::int32_t handle, const std::uint8_t* body, int bodyLength, const char* ending,
                    int endingLength) {
  std::uint8_t staging[512];
  if (bodyLength + endingLength <= static_cast<int>(sizeof staging)) {
    std::memcpy(staging, body, static_cast<std::size_t>(bodyLength));
    std::memcpy(staging + bodyLength, ending, static_cast<std::size_t>(endingLength));
    return vx::ttyWrite(handle, staging, bodyLength + endingLength);
  }
  int n = vx::ttyWrite(handle, body, bodyLength);
  if (n != bodyLength) return n;
  int m = vx::ttyWrite(handle, ending, endingLength);
  return m < 0 ? n : n + m;
}


// One poll period of a read; false when the read was aborted meanwhile (the flag is taken back).
bool pollPause(TtyPortRecord* p, std::int32_t& remaining) {
  QMOS_SleepMillisec(kReadPollMs);
  if (p->abortFlag == 1) {
    p->abortFlag = 0;
    return false;
  }
  if (p->timeoutCount != 0) --remaining;
  return true;
}

std::int32_t frameRead(TtyPortRecord* p, void* buffer, std::int32_t length) {
  std::int32_t remaining = p->timeoutCount;
  while (p->timeoutCount == 0 || remaining > 0) {
    if (waiting(p) > 0) {
      int key = vx::intLock();
      std::uint32_t last = p->lastRxTime;
      std::uint32_t now = vx::QMGetTimer();
      vx::intUnlock(key);
      if (now - last > p->gap) {
        int n = vx::ttyRead(p->inHandle, buffer, length);
        return n < 0 ? QMIO_REFUSED : n;
      }
    }
    if (!pollPause(p, remaining)) return 0;
  }
  return QMIO_TIMEOUT;
}

std::int32_t lineRead(TtyPortRecord* p, std::uint8_t* out, std::int32_t length) {
  std::int32_t count = 0;
  std::int32_t remaining = p->timeoutCount;
  while (p->timeoutCount == 0 || remaining > 0) {
    if (waiting(p) > 0 && p->lineFill < kLineBufSize) {
      const std::uint32_t flushes = p->flushes;
      int n = vx::ttyRead(p->inHandle, p->lineBuf + p->lineFill, kLineBufSize - p->lineFill);
      // A flush by another task while the bytes were taken forgets them too: they came before it.
      if (n > 0 && p->flushes == flushes) p->lineFill += n;
    }
    int taken = 0;
    bool stopped = false;
    while (taken < p->lineFill && !stopped) {
      std::uint8_t c = p->lineBuf[taken++];
      if (c == '\r') {
        if (p->inputCr == kCrDropped) continue;
        c = '\n';
      }
      out[count++] = c;
      stopped = (p->readEnd == kReadEndLf && c == '\n') || count >= length;
    }
    p->lineFill -= taken;
    std::memmove(p->lineBuf, p->lineBuf + taken, static_cast<std::size_t>(p->lineFill));
    if (stopped || (p->readEnd == kReadEndAny && count != 0)) return count;
    if (!pollPause(p, remaining)) return 0;
  }
  return QMIO_TIMEOUT;
}

// Reads the hardware options, changes the bits under `mask` to `bits`, and writes them back;
// false when the options could not be read.
bool changeHwOptions(const TtyPortRecord* p, int mask, int bits, const char* failure) {
  int options = 0;
  if (vx::ttyIoctl(p->inHandle, vx::kSioHwOptsGet, reinterpret_cast<std::intptr_t>(&options)) != vx::OK) {
    vx::printf("%s", failure);
    return false;
  }
  vx::ttyIoctl(p->inHandle, vx::kSioHwOptsSet, (options & ~mask) | bits);
  return true;
}

void changeTtyOption(const TtyPortRecord* p, int option, bool on) {
  int options = vx::ttyIoctl(p->inHandle, vx::kFioGetOptions, 0);
  if (options == vx::ERROR) return;
  vx::ttyIoctl(p->inHandle, vx::kFioSetOptions, on ? (options | option) : (options & ~option));
}

// The display characters of codes 11, 13 and 19: the low 8 bits, in wrap-around arithmetic.
std::uintptr_t u(std::intptr_t x) { return static_cast<std::uintptr_t>(x); }
std::int32_t displayChar(std::uintptr_t x) { return static_cast<std::int32_t>(x & 0xffu); }

bool inRange(std::intptr_t v, int low, int high) { return v >= low && v <= high; }

// The value ranges of the codes that store a setting; other codes take any value.
struct Range {
  int code, low, high;
};
constexpr Range kRanges[] = {{1, 1, 2}, {2, 1, 3}, {3, 1, 5}, {4, 1, 2}, {5, 1, 3},
                             {6, 1, 2}, {7, 1, 3}, {8, 1, 2}, {15, 1, 2}};

bool valueAccepted(std::int32_t code, std::intptr_t value) {
  for (const Range& r : kRanges)
    if (r.code == code) return inRange(value, r.low, r.high);
  switch (code) {
    case 20:
    case 27:
      return value >= 0 && value <= INT32_MAX;  // milliseconds
    case 23:
      return value != 0;  // the address of the result word
    default:
      return true;
  }
}

}  // namespace

std::uint32_t TtyInterFrameGap(const TtyPortRecord& port) {
  int index = port.baudIndex >= 1 && port.baudIndex < kBaudTableSize ? port.baudIndex : kBaud9600Index;
  std::int32_t r = BaudTable[index];
  float stop = port.stopBits == 3 ? 1.5f : static_cast<float>(port.stopBits);
  float b = 1.0f + static_cast<float>(6 + port.dataBits) + (port.parity == 1 ? 0.0f : 1.0f) + stop;
  auto t35 = static_cast<std::uint32_t>(static_cast<double>(b) * 3.5 * 1000000.0 / r + 0.999);
  float perChar = b / static_cast<float>(r);
  auto t1 = static_cast<std::uint32_t>((static_cast<double>(perChar) + 0.00175) * 1000000.0 + 0.999);
  return std::max({t35, t1, port.minGap});
}

int tyIRdHookFunction(std::intptr_t portRecord, int character) {
  auto* p = reinterpret_cast<TtyPortRecord*>(portRecord);
  if (p == nullptr || p->rxMode == kLineMode) return 0;
  std::uint32_t now = vx::QMGetTimer();
  if (now - p->lastRxTime > p->gap) p->dropFlag = character == p->firstChar ? 0 : 1;
  p->lastRxTime = now;
  return p->dropFlag;
}

std::int32_t xttyinit_VxCpu(DevTabEntry* e) {
  if (otherSlot(e) || e->pram == nullptr) return QMIO_REFUSED;
  void* block = QMOS_GetMem(sizeof(TtyPortRecord));
  if (block == nullptr) return QMIO_REFUSED;
  auto* p = new (block) TtyPortRecord{};
  *e->pram = p;
  p->inHandle = -1;
  p->outHandle = -1;
  // The format the port is opened with, so that the gap is right before the settings arrive.
  p->baudIndex = kBaud9600Index;
  p->dataBits = 2;
  p->stopBits = 1;
  p->parity = 1;
  p->rxMode = kLineMode;
  p->readEnd = kReadEndAny;
  p->writeLineEnd = kWriteCrLf;
  p->inputCr = 1;
  p->gap = kInitialGapUs;
  // As if the line had been silent for long: the first character received begins a frame.
  p->lastRxTime = vx::QMGetTimer() - 0x80000000u;
  if ((p->devMutex = createNamed("devMutex%d", e->devNum)) == 0) return QMIO_REFUSED;
  if ((p->wrMutex = createNamed("devWrMutex%d", e->devNum)) == 0) return QMIO_REFUSED;
  if ((p->rdMutex = createNamed("devRdMutex%d", e->devNum)) == 0) return QMIO_REFUSED;
  if (e->kind != kDevSerial) return QMIO_REFUSED;
  int h = vx::ttyOpen(kPortName, O_RDWR);
  if (h == vx::ERROR) return QMIO_REFUSED;
  p->inHandle = h;
  p->outHandle = h;
  vx::ttyIoctl(h, vx::kFioBaudRate, BaudTable[kBaud9600Index]);
  vx::ttyIoctl(h, vx::kFioSetOptions, 0);
  vx::ttyIoctl(h, vx::kSioBoardSerial, 0);
  vx::ttyIoctl(h, vx::kFioProtoArg, reinterpret_cast<std::intptr_t>(p));
  int last = vx::ttyIoctl(h, vx::kFioProtoHook, reinterpret_cast<std::intptr_t>(&tyIRdHookFunction));
  setShared(p->gap, kInitialGapUs);
  return last == vx::OK ? 0 : QMIO_REFUSED;
}

std::int32_t xttykill_VxCpu(DevTabEntry* e) {
  TtyPortRecord* p = recordOf(e);
  if (p == nullptr) return 0;
  if (p->inHandle >= 0) {
    vx::ttyIoctl(p->inHandle, vx::kFioProtoHook, 0);
    vx::ttyClose(p->inHandle);
  }
  if (p->outHandle >= 0 && p->outHandle != p->inHandle) vx::ttyClose(p->outHandle);
  for (vx::SEM_ID s : {p->devMutex, p->wrMutex, p->rdMutex})
    if (s != 0) QMOS_CloseSemaphore(s);
  // Cleared before the free: a control call that comes later finds no record.
  *e->pram = nullptr;
  p->~TtyPortRecord();
  QMOS_FreeMem(p, sizeof(TtyPortRecord));
  return 0;
}

// The record's locks are deleted only by the device's kill: a wait without limit ends with the
// lock, and giving back a held lock is not refused.
std::int32_t xttyopen_VxCpu(DevTabEntry* e) {
  TtyPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  static_cast<void>(QMOS_WaitSemaphore(p->devMutex, -1));
  return 0;
}

std::int32_t xttyclose_VxCpu(DevTabEntry* e) {
  TtyPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  return 0;
}

std::int32_t xttyputc_VxCpu(DevTabEntry* e, std::int32_t character) {
  TtyPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->wrMutex == 0) return QMIO_REFUSED;
  if (e->kind == kDevSerialOff) return switchedOff();
  static_cast<void>(QMOS_WaitSemaphore(p->wrMutex, -1));
  if (e->kind != kDevSerialDiscard) {
    auto c = static_cast<std::uint8_t>(character & 0xff);
    vx::ttyWrite(p->outHandle, &c, 1);
  }
  static_cast<void>(QMOS_SignalSemaphore(p->wrMutex));
  return 0;
}

std::int32_t xttywrite_VxCpu(DevTabEntry* e, const void* buffer, std::int32_t length) {
  TtyPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->wrMutex == 0) return QMIO_REFUSED;
  if (e->kind == kDevSerialOff) return switchedOff();
  if (length < 0 || (buffer == nullptr && length > 0)) return QMIO_REFUSED;
  if (length == 0) return 0;  // no last byte to turn into a line end
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  static_cast<void>(QMOS_WaitSemaphore(p->wrMutex, -1));
  if (e->kind != kDevSerialDiscard) {
    // The line end takes the place of the last byte. The caller's buffer is left as it was and
    // nothing is written past its end: the ending goes out from a copy.
    int expected = length;
    int written;
    if (p->rxMode == kLineMode && p->writeLineEnd == kWriteCrLf) {
      expected = length + 1;
      written = writeWithEnding(p->outHandle, bytes, length - 1, "\r\n", 2);
    } else if (p->rxMode == kLineMode && p->writeLineEnd == kWriteCr) {
      written = writeWithEnding(p->outHandle, bytes, length - 1, "\r", 1);
    } else {
      written = vx::ttyWrite(p->outHandle, bytes, length);
    }
    // (A port with an RS-485 driver turns its transmitter on here; the line needs nothing.)
    if (written < expected) ++ttyWriteError;
  }
  static_cast<void>(QMOS_SignalSemaphore(p->wrMutex));
  return 0;
}

std::int32_t xttygetc_VxCpu(DevTabEntry* e) {
  if (otherSlot(e)) {
    // The partner's port: its reader waits here for good, without using the processor.
    for (;;) QMOS_SleepMillisec(kOtherSlotPauseMs);
  }
  TtyPortRecord* p = recordOf(e);
  if (p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  if (e->kind == kDevSerialOff) return switchedOff();
  if (e->kind == kDevSerialDiscard) {
    // A port whose line is not connected: nothing ever arrives, and the caller learns it at once.
    QMOS_SleepMillisec(kGetcPollMs);
    return QMIO_TIMEOUT;
  }
  std::int32_t polls = 0;
  for (;;) {
    if (waiting(p) > 0) {
      std::uint8_t c = 0;
      if (vx::ttyRead(p->inHandle, &c, 1) == 1) return c;
    }
    QMOS_SleepMillisec(kGetcPollMs);
    if (p->timeoutCount != 0 && ++polls >= p->timeoutCount) return QMIO_TIMEOUT;
  }
}

std::int32_t xttyread_VxCpu(DevTabEntry* e, void* buffer, std::int32_t length) {
  if (otherSlot(e)) QMOS_SleepMillisec(kOtherSlotPauseMs);
  TtyPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  if (e->kind == kDevSerialOff) return switchedOff();
  if (buffer == nullptr || length <= 0) return QMIO_REFUSED;
  // A flush ends only the read under way: one that came while no read waited must not cut the
  // next one short.
  p->abortFlag = 0;
  if (p->rxMode != kLineMode) return frameRead(p, buffer, length);
  return lineRead(p, static_cast<std::uint8_t*>(buffer), length);
}

std::int32_t xttycntl_VxCpu(DevTabEntry* e, std::int32_t code, std::intptr_t value, std::intptr_t value2) {
  TtyPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  static_cast<void>(QMOS_WaitSemaphore(p->devMutex, -1));
  if (code == 0 && !inRange(value, 1, kBaudTableSize - 1)) {
    p->baudIndex = kBaud38400Index;
    vx::ttyIoctl(p->inHandle, vx::kFioBaudRate, BaudTable[kBaud38400Index]);
    static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
    return QMIO_REFUSED;
  }
  if (!valueAccepted(code, value)) {
    static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
    return QMIO_REFUSED;
  }
  const int v = static_cast<int>(value);
  const int dev = e->devNum;
  switch (code) {
    case 0:
      p->baudIndex = static_cast<std::uint8_t>(v);
      vx::ttyIoctl(p->inHandle, vx::kFioBaudRate, BaudTable[v]);
      break;
    // A setting the line did not take is not kept: the gap is timed from what the line carries.
    case 1:
      if (changeHwOptions(p, vx::kCSize, v == 1 ? vx::kCS7 : vx::kCS8, "ERROR in setting Bits for TTY Port\n"))
        p->dataBits = static_cast<std::uint8_t>(v);
      break;
    case 2:
      if (changeHwOptions(p, vx::kStopB, v == 1 ? 0 : vx::kStopB, "ERROR in setting Stop bits for TTY Port\n"))
        p->stopBits = static_cast<std::uint8_t>(v);
      break;
    case 3:
      if (changeHwOptions(p, vx::kParEnb | vx::kParOdd,
                          v == 1 ? 0 : (v == 2 ? vx::kParEnb | vx::kParOdd : vx::kParEnb),
                          "ERROR in setting Parity for TTY Port\n"))
        p->parity = static_cast<std::uint8_t>(v);
      break;
    case 4:
      p->readEnd = static_cast<std::uint8_t>(v);
      break;
    case 5:
      changeTtyOption(p, vx::kOptTandem, v == 2);
      break;
    case 6:
      changeTtyOption(p, vx::kOptEcho, v == 2);
      break;
    case 7:
      p->writeLineEnd = static_cast<std::uint8_t>(v);
      break;
    case 8:
      p->inputCr = static_cast<std::uint8_t>(v);
      break;
    // The display characters go out if the device takes them; the control answers 0 either way.
    case 11:
      static_cast<void>(QMIO_devPutc(dev, displayChar(u(value) + 128 + 64 * u(value2))));
      break;
    case 12:
      static_cast<void>(QMIO_devPutc(dev, 1));
      break;
    case 13:
      static_cast<void>(QMIO_devPutc(dev, displayChar(u(value) + 11)));
      break;
    case 14:
      vx::ttyRs485Enable(v != 1);
      break;
    case 15:
      setShared(p->rxMode, ProtocolTable[v - 1]);
      break;
    case 16:
      p->abortFlag = 1;
      p->lineFill = 0;  // held back by a line read: it came before the flush as well
      ++p->flushes;
      vx::ttyIoctl(p->inHandle, vx::kFioFlush, 0);
      break;
    case 19:
      if (value2 < 50) {
        static_cast<void>(QMIO_devPutc(dev, displayChar(u(value2) + 128)));
        static_cast<void>(QMIO_devPutc(dev, displayChar(u(value) + 128)));
      } else {
        static_cast<void>(QMIO_devPutc(dev, displayChar(u(value2) + 142)));
        static_cast<void>(QMIO_devPutc(dev, displayChar(u(value) + 192)));
      }
      break;
    case 20:
      p->timeoutCount = v == 0 ? 0 : static_cast<std::int32_t>((static_cast<std::int64_t>(v) + 4) / 5);
      break;
    case 23:
      *reinterpret_cast<std::int32_t*>(value) = waiting(p);
      break;
    case 26:
      setShared(p->firstChar, v);
      break;
    case 27:
      p->minGap = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(v) * 1000u, UINT32_MAX));
      break;
    default:
      break;
  }
  setShared(p->gap, TtyInterFrameGap(*p));
  static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  return 0;
}

const DevDriver& QMIO_ttyDriver() {
  static const DevDriver kDriver{
      .init = xttyinit_VxCpu,
      .open = xttyopen_VxCpu,
      .close = xttyclose_VxCpu,
      .read = xttyread_VxCpu,
      .write = xttywrite_VxCpu,
      .getc = xttygetc_VxCpu,
      .putc = xttyputc_VxCpu,
      .recvfrom = xionullblock_VxCpu,
      .sendto = static_cast<DevSendtoFn>(xionull_VxCpu),
      .cntl = xttycntl_VxCpu,
      .kill = xttykill_VxCpu,
  };
  return kDriver;
}
