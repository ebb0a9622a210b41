// Bytes on the serial line into the Modbus ports' reads, as the port tasks make them: the input
// sets the port (format, receive mode, line ends, time-out, the first character of a frame and
// the least gap, any value the control takes or refuses) and then puts pieces of any bytes on the
// line at times it chooses, so that the frame mode's gaps and the line mode's assembly of a line
// from pieces meet any timing. The first byte picks the reader: the RTU read, the ASCII read, or
// the device's own read, whose results are checked against what the line carried.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fail.h"
#include "image/emulator.h"
#include "image/serialport.h"
#include "modbus/ModbusTransport.h"
#include "platform/qmiodev.h"
#include "platform/ttydevice.h"

namespace {

using fuzz::fail;

constexpr int kDev = 1;
vx::Emulator* emulator = nullptr;

std::int32_t control(int code, std::intptr_t value) { return QMIO_devControl(kDev, code, value, 0); }

// A setting from its own range most of the time, else any value the control is handed.
std::intptr_t setting(FuzzedDataProvider& in, int low, int high) {
  return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<std::int32_t>()
                                                   : in.ConsumeIntegralInRange<int>(low, high);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  emulator = new vx::Emulator();  // lives as long as the process; every input runs on it
  QMIO_devRegisterDriver(DevFamily::Serial, QMIO_ttyDriver());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int reader = data[0] % 3;
  FuzzedDataProvider in(data + 1, size - 1);
  if (QMIO_devInit(kDev) != 0) fail("serial port not opened");
  static_cast<void>(control(15, in.ConsumeBool() ? 2 : 1));  // frame or line mode
  for (int code : {0, 1, 2, 3, 4, 8}) static_cast<void>(control(code, setting(in, 1, code == 0 ? 12 : 3)));
  static_cast<void>(control(26, setting(in, 0, 255)));
  static_cast<void>(control(27, setting(in, 0, 50)));
  // A read that waits for good would wait here for good: the ports always set a time-out.
  const int timeoutMs = in.ConsumeIntegralInRange<int>(5, 400);
  if (control(20, timeoutMs) != 0) fail("time-out refused");
  const TtyPortRecord& port = *static_cast<TtyPortRecord*>(VXpram1);
  const bool lineMode = port.rxMode == 1;

  // The pieces, each after a silence of the input's choice.
  std::int64_t at = emulator->nowNs();
  std::size_t sent = 0;
  while (in.remaining_bytes() > 0) {
    const auto silenceUs = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(0, 6000)
                                            : in.ConsumeIntegralInRange<std::int64_t>(0, 200000);
    std::string piece = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 300));
    at += silenceUs * 1000;
    sent += piece.size();
    emulator->raiseAt(at, "line", [piece] { vx::serialLineReceive(piece.data(), piece.size()); });
  }

  // Reads until the line has carried every piece and a read found nothing more. A read ends within
  // its time-out rounded up to a whole poll, and past the last piece come at most the read under
  // way, one that waits out the frame gap and one that finds nothing: a loop still reading after
  // four time-outs has a read that never ended. A read that takes no time takes a character off
  // the line, so at one instant there are no more reads than characters came.
  const std::int64_t endNs = at + 4 * (timeoutMs + 10) * std::int64_t{1'000'000};
  std::size_t taken = 0;
  std::int64_t readAt = -1;
  std::size_t readsAtOnce = 0;
  for (;;) {
    const std::int64_t now = emulator->nowNs();
    if (now > endNs) fail("reads without end");
    readsAtOnce = now == readAt ? readsAtOnce + 1 : 0;
    readAt = now;
    if (readsAtOnce > sent) fail("reads that take neither time nor characters");
    const bool allSent = now > at;
    if (reader == 2) {
      char buffer[kAsciiReadChars];
      const std::int32_t n = QMIO_devRead(kDev, buffer, kAsciiReadChars);
      if (n == QMIO_TIMEOUT) {
        if (allSent) break;
        continue;
      }
      if (n < 0 || n > kAsciiReadChars) fail("a read of " + std::to_string(n) + " characters");
      taken += static_cast<std::size_t>(n);
      if (taken > sent) fail("reads gave more characters than the line carried");
      // A line read ends at the first line end, when told to.
      if (lineMode && port.readEnd == 1)
        for (std::int32_t i = 0; i + 1 < n; ++i)
          if (buffer[i] == '\n') fail("a line read past its line end");
      continue;
    }
    ModbusFrameBuffer b{};
    b.status = 0xEEEE;
    if (reader == 0)
      rtu_modread(kDev, &b);
    else
      asc_modread(kDev, &b);
    if (b.status == kModTimeout) {
      if (allSent) break;
      continue;
    }
    if (b.status == kModOk && (b.length < 0 || b.length > kModFrameBytes))
      fail("a frame of " + std::to_string(b.length) + " bytes");
  }
  if (DeleteDevs() != 0) fail("serial port not closed");
  return 0;
}
