// The receiving half of the transports.
#include <sys/select.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/board.h"
#include "image/sockets.h"
#include "modbus/MODUTIL.h"
#include "modbus/ModbusTransport.h"
#include "modbus/devcontrol.h"
#include "modbus/scan_tcp.h"
#include "modbus/wire.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "platform/ttydevice.h"

namespace {

constexpr int kHandOverPasses = 201;
constexpr std::uint32_t kHandOverPollMs = 200;
constexpr std::uint32_t kPassPauseMs = 5;
constexpr std::uint32_t kOtherSlotPauseMs = 200;
// A sender that never stops is not waited out: what it sends after these is read as any reply is.
constexpr int kForgetDatagrams = 64;

bool otherSlot(std::int32_t device) { return devtab[device].slot != CpuSlot; }

std::int32_t* portStatus(std::int32_t device) { return devtab[device].intStatus; }

SockPortRecord* socketRecord(std::int32_t device) {
  return devtab[device].pram != nullptr ? static_cast<SockPortRecord*>(*devtab[device].pram) : nullptr;
}

bool validDevice(std::int32_t device) { return device >= 0 && device < ndevs; }

// The serial port's receive time-out in ms, 0 for none (or no serial port).
std::int32_t serialTimeoutMs(std::int32_t device) {
  if (!validDevice(device) || QMIO_devFamilyOf(devtab[device].kind) != DevFamily::Serial) return 0;
  const auto* p = devtab[device].pram != nullptr ? static_cast<const TtyPortRecord*>(*devtab[device].pram) : nullptr;
  if (p == nullptr) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p->timeoutCount} * kTtyReadPollMs, INT32_MAX));
}

bool lineEnd(char c) { return c == '\r' || c == '\n'; }

// The last ':' among the first count characters, or -1.
std::int32_t lastColon(const char* text, std::int32_t count) {
  for (std::int32_t i = count - 1; i >= 0; --i)
    if (text[i] == ':') return i;
  return -1;
}

// What a read of the port brought after the line it ended, per device, for the next ASCII read
// of the port to take before it reads the port again. A port is read by one task; a flush or a new
// framing forgets what was kept, whichever task sends it (a slave task that leaves a port frames it
// anew).
struct KeptChars {
  char text[kAsciiReadChars];
  std::int32_t count = 0;
};
KeptChars kept[ndevs];

// A line read: the characters of one ASCII frame gathered over as many reads as it takes to
// arrive, within the receive time-out of one read.
class AsciiLine {
 public:
  AsciiLine(std::int32_t device, ModbusFrameBuffer* b) : device_(device), b_(b), budgetMs_(serialTimeoutMs(device)) {}

  void receive() {
    if (takeKept() && gathered()) return;
    const std::uint32_t startUs = vx::QMGetTimer();
    for (bool first = true;; first = false) {
      // Every read after the first waits only for what is left of the time-out.
      if (!first && budgetMs_ != 0) {
        const auto spentMs = static_cast<std::int32_t>((vx::QMGetTimer() - startUs) / 1000u);
        const std::int32_t leftMs = (budgetMs_ - spentMs) / kTtyReadPollMs * kTtyReadPollMs;
        if (leftMs <= 0) return end(QMIO_TIMEOUT);
        modControl(device_, kCtlTimeout, leftMs);
        shortened_ = true;
      }
      const std::int32_t n = QMIO_devRead(device_, line_ + held_, kAsciiReadChars - held_);
      if (n <= 0) return end(n);  // 0: the read was aborted
      held_ += n;
      if (gathered()) return;
    }
  }

  ~AsciiLine() {
    if (shortened_) modControl(device_, kCtlTimeout, budgetMs_);
  }
  AsciiLine(const AsciiLine&) = delete;
  AsciiLine& operator=(const AsciiLine&) = delete;

 private:
  // Starts with what the port's last read brought after the line it ended.
  bool takeKept() {
    if (!validDevice(device_)) return false;
    KeptChars& k = kept[device_];
    std::memcpy(line_, k.text, static_cast<std::size_t>(k.count));
    held_ = k.count;
    k.count = 0;
    return held_ > 0;
  }
  // True when the characters held end the read: a line ended, or there is no room left.
  bool gathered() {
    if (takeLine()) return true;
    // A frame begun again replaces the one before it, which then needs no room.
    const std::int32_t colon = lastColon(line_, held_);
    if (colon > 0) {
      std::memmove(line_, line_ + colon, static_cast<std::size_t>(held_ - colon));
      held_ -= colon;
    }
    if (held_ < kAsciiReadChars) return false;
    decode(held_);
    return true;
  }
  // At a line end: decodes the line it ends, and keeps what came after it for the next read, where
  // the next frame of a master that did not wait, or of another unit on a shared line, begins.
  // Drops a line of line ends alone, such as the LF of a CR LF whose CR ended the line before, and
  // noise with a frame begun after it in the same read. True when the read is done.
  bool takeLine() {
    for (std::int32_t i = 0; i < held_; ++i) {
      if (line_[i] != '\n') continue;
      const bool frame = lastColon(line_, i) >= 0;
      const bool frameAfter = std::find(line_ + i + 1, line_ + held_, ':') != line_ + held_;
      if (frame || (!frameAfter && !std::all_of(line_, line_ + i, lineEnd))) {
        decode(i + 1);
        keep(i + 1);
        return true;
      }
      held_ -= i + 1;
      std::memmove(line_, line_ + i + 1, static_cast<std::size_t>(held_));
      i = -1;
    }
    return false;
  }
  void keep(std::int32_t from) {
    KeptChars& k = kept[device_];
    k.count = held_ - from;
    std::memcpy(k.text, line_ + from, static_cast<std::size_t>(k.count));
  }
  // Decodes from the last ':' of the first count characters.
  void decode(std::int32_t count) {
    const std::int32_t colon = lastColon(line_, count);
    const std::int32_t from = colon < 0 ? 0 : colon;
    mod_decodeAscii(line_ + from, count - from, b_);
  }
  // A read that ended without a line end: a frame begun is decoded as it stands; without one, a
  // time-out is one.
  void end(std::int32_t result) {
    const bool frameBegun = lastColon(line_, held_) >= 0;
    if (QMSetModStatusValue(result, b_) != 0 && !(result == QMIO_TIMEOUT && frameBegun)) return;
    decode(held_);
  }

  std::int32_t device_;
  ModbusFrameBuffer* b_;
  std::int32_t budgetMs_;
  bool shortened_ = false;
  char line_[kAsciiReadChars];
  std::int32_t held_ = 0;
};

// A receive on a TCP device: the header and what its length announces (at most 255 bytes).
std::int32_t receiveMessage(std::int32_t device, std::uint8_t* into, ModbusFrameBuffer* b) {
  std::int32_t fromLength = sizeof b->peer;
  return QMIO_devRecvfrom(device, into, kMbapBytes + 256, 0, reinterpret_cast<sockaddr*>(&b->peer), &fromLength);
}

}  // namespace

std::int32_t QMSetModStatusValue(std::int32_t result, ModbusFrameBuffer* b) {
  switch (result) {
    case QMIO_OTHER_SLOT:
      b->status = kModOtherSlot;
      return -1;
    case QMIO_REFUSED:
      b->status = kModNotOpen;
      return -1;
    case QMIO_TIMEOUT:
      b->status = kModTimeout;
      return -1;
    default:
      return 0;
  }
}

void rtu_modread(std::int32_t device, ModbusFrameBuffer* b) {
  std::int32_t n = QMIO_devRead(device, b->frame, kRtuReadBytes);
  if (QMSetModStatusValue(n, b) != 0) return;
  mod_decodeRtu(b->frame, n, b);
}

void udp_modread(std::int32_t device, ModbusFrameBuffer* b) {
  std::int32_t fromLength = sizeof b->peer;
  std::int32_t n = QMIO_devRecvfrom(device, b->frame, kModFrameBytes, 0, reinterpret_cast<sockaddr*>(&b->peer),
                                    &fromLength);
  if (QMSetModStatusValue(n, b) != 0) return;
  mod_decodeRtu(b->frame, n, b);
}

void udp_forget(std::int32_t device) {
  if (!validDevice(device) || otherSlot(device)) return;
  const SockPortRecord* p = socketRecord(device);
  if (p == nullptr || p->socket < 0 || p->socket >= FD_SETSIZE) return;
  for (int taken = 0; taken < kForgetDatagrams; ++taken) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(p->socket, &readable);
    timeval now{0, 0};
    if (vx::select(p->socket + 1, &readable, nullptr, nullptr, &now) <= 0) return;
    std::uint8_t discard[1];  // the rest of the datagram goes with it
    if (vx::recvfrom(p->socket, discard, sizeof discard, 0, nullptr, nullptr) < 0) return;
  }
}

void asc_modread(std::int32_t device, ModbusFrameBuffer* b) { AsciiLine(device, b).receive(); }

void asc_forget(std::int32_t device) {
  if (validDevice(device)) kept[device].count = 0;
}

// ---- TCP ----

const ModbusClassicDescriptor kClassicDescriptor{QMtcp_server_modread, QMtcp_client_modread, QMtcp_server_modwrite,
                                                 QMtcp_client_modwrite};
const ModbusClassicDescriptor* ModbusDescriptorPtr = &kClassicDescriptor;

void tcp_server_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr == nullptr || ModbusDescriptorPtr->serverRead == nullptr) {
    QMOS_SleepMillisec(1000);
    return;
  }
  ModbusDescriptorPtr->serverRead(device, b);
}

void tcp_client_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr == nullptr || ModbusDescriptorPtr->clientRead == nullptr) {
    QMOS_SleepMillisec(1000);
    return;
  }
  ModbusDescriptorPtr->clientRead(device, b);
}

void QMtcp_server_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (!validDevice(device) || portStatus(device) == nullptr) {
    b->status = kModNotOpen;
    return;
  }
  auto closeAnd = [&](std::uint32_t status) {
    MOD_ShutdownTCPSocket(device, 0);
    b->status = status;
  };
  if (otherSlot(device)) {
    MOD_ShutdownTCPSocket(device, 0);
    QMOS_SleepMillisec(kOtherSlotPauseMs);
    b->status = kModOtherSlot;
    return;
  }
  std::int32_t* status = portStatus(device);
  auto takeHandOver = [&] {
    // The server checked the request's header before it handed the connection over.
    if (!mod_decodeMbap(Tcp502Buf, Tcp502ct, b)) return closeAnd(kModTimeout);
    b->status = kModOk;
    *status = kPortServed;
  };
  for (int pass = 0; pass < kHandOverPasses; ++pass) {
    switch (*status) {
      case kPortNoConnection:
        QMOS_SleepMillisec(kHandOverPollMs);
        break;
      case kPortHandedOver:
        return takeHandOver();
      case kPortServed: {
        std::uint8_t message[kMbapBytes + 256];
        std::int32_t n = receiveMessage(device, message, b);
        if (n == QMIO_REFUSED) return closeAnd(kModNotOpen);
        if (n == QMIO_OTHER_SLOT) return closeAnd(kModOtherSlot);
        // A length field that is no Modbus TCP length cannot be framed: the connection goes.
        if (n < 0 || !mod_decodeMbap(message, n, b)) return closeAnd(kModTimeout);
        b->status = kModOk;
        return;
      }
      default:
        MOD_ShutdownTCPSocket(device, 0);
        break;
    }
    QMOS_SleepMillisec(kPassPauseMs);
    if (otherSlot(device)) {
      MOD_ShutdownTCPSocket(device, 0);
      QMOS_SleepMillisec(kOtherSlotPauseMs);
      b->status = kModOtherSlot;
      return;
    }
  }
  // A connection handed over during the last pass is a client's like any other: the time-out
  // would close it unanswered.
  if (*status == kPortHandedOver) return takeHandOver();
  b->status = kModTimeout;
}

void QMtcp_client_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (!validDevice(device)) {
    b->status = kModNotOpen;
    return;
  }
  if (otherSlot(device)) {
    MOD_ShutdownTCPSocket(device, 0);
    b->status = kModOtherSlot;
    return;
  }
  SockPortRecord* p = socketRecord(device);
  if (p == nullptr || p->socket == -1) {
    b->status = kModTimeout;
    return;
  }
  std::uint8_t message[kMbapBytes + 256];
  std::int32_t n = receiveMessage(device, message, b);
  if (QMSetModStatusValue(n, b) != 0) return;
  // A reply whose length field cannot be true is no reply: nothing of it may reach the tables.
  b->status = mod_decodeMbap(message, n, b) ? kModOk : kModTooShort;
}
