#include "modbus/MODMSTR.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "executive/appmain.h"
#include "modbus/MODUTIL.h"
#include "modbus/ModbusSupport.h"
#include "modbus/devcontrol.h"
#include "modbus/ModbusTransport.h"
#include "modbus/wire.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"

vx::TASK_ID _modMPid[kModbusInstanceLimit];
std::uint32_t ModbusLooper[kModbusLoopers];

namespace {

constexpr int kStackBytes = 8192;
constexpr int kPriority = 39;
constexpr std::uint32_t kIdleMs = 100;
constexpr std::uint32_t kSettleMs = 2000;
constexpr std::uint32_t kNoDeviceMs = 1000;
constexpr std::int32_t kHoldOffMs = 20000;
constexpr std::uint32_t kLooperWrap = 65535;
constexpr std::int32_t kLastSuccessValue = 8;  // results up to here: the peer answered

struct Transport {
  ModReadFn read = nullptr;
  ModWriteFn write = nullptr;
  std::int32_t bitLimit = 0, regLimit = 0;
  bool tcp = false, udp = false;
};

struct LinkState {
  std::int32_t device = -1, mode = 0;
  Transport t;
  std::int32_t lastResult = 0;
  bool hold = false, retryAllowed = true, multiWrites = true, closed = false;
  bool success = false, noSuccess = false, permit = false;
  ModbusRequestQueue queue;
  ModRedundancyState redundancy;
  ModbusFrameBuffer request{}, reply{};
};


Transport transportFor(std::int32_t device, std::int32_t mode) {
  const char kind = devtab[device].kind;
  Transport t;
  if (kind == kDevTcp) {
    t = {tcp_client_modread, tcp_client_modwrite, 1888, 118, true, false};
  } else if ((kind & 0x40) != 0) {
    t = {udp_modread, udp_modwrite, 1888, 118, false, true};
  } else if (mode == 1) {
    modControl(device, kCtlFlush, 0);
    modControl(device, kCtlDataBits, 1);
    modControl(device, kCtlProtocol, 1);
    t = {asc_modread, asc_modwrite, 800, 50, false, false};
  } else {
    modControl(device, kCtlFlush, 0);
    modControl(device, kCtlDataBits, 2);
    modControl(device, kCtlProtocol, 2);
    t = {rtu_modread, rtu_modwrite, 1600, 100, false, false};
  }
  return t;
}

void countPoll(std::int32_t instance) {
  if (MOD_SendSysMessage_M_T_CMD(instance) != 1 || instance < 0 || instance >= kModbusLoopers) return;
  ModbusLooper[instance] = ModbusLooper[instance] + 1 > kLooperWrap ? 0 : ModbusLooper[instance] + 1;
}

bool samePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// One request to the entry's peer and its reply; answers the reply check.
std::int32_t exchange(LinkState& s, const ModbusMasterRequest& e) {
  // A reply tells by nothing which request it answers: on a serial line one that came after its
  // time-out, or in the same read as the reply before, would be taken for this request's, and so
  // would a datagram that came late or twice. Nothing that came before the request answers it.
  if (s.t.udp)
    udp_forget(s.device);
  else if (!s.t.tcp)
    modControl(s.device, kCtlFlush, 0);
  // Every datagram, a write's as a read's, goes to this entry's peer: the buffer may still name
  // another entry's, or none.
  if (s.t.udp) ModMstr_SetIp(&e, &s.request);
  s.t.write(s.device, &s.request);
  s.reply.status = kModTimeout;
  s.reply.length = 0;
  s.t.read(s.device, &s.reply);
  // The link's port takes datagrams from anyone: one the peer did not send is no reply, however
  // well formed.
  const bool stranger = s.t.udp && s.reply.status == kModOk && !samePeer(s.reply.peer, s.request.peer);
  std::int32_t result = stranger ? static_cast<std::int32_t>(kModOtherAddress) : ckmoderr(&s.reply, &s.request);
  if (s.reply.status == kModOtherSlot) s.hold = true;
  if (result == kModOtherFunction) s.t.read(s.device, &s.reply);  // what follows it is not looked at
  // On a connection a reply that comes after its time-out would likewise be taken for the next
  // request's: the next request goes on a fresh one.
  if (s.t.tcp && s.reply.status == kModTimeout) MOD_ShutdownTCPSocket(s.device, 0);
  return result;
}

void putHeader(ModbusFrameBuffer& b, std::uint8_t address, std::uint8_t function, std::int32_t start,
               std::int32_t value) {
  b.frame[0] = address;
  b.frame[1] = function;
  wire::putBe16(b.frame + 2, static_cast<std::uint32_t>(start));
  wire::putBe16(b.frame + 4, static_cast<std::uint32_t>(value));
  b.length = 6;
}

// Codes 1 to 4: chunks no larger than the transport allows; only what a reply carries is stored.
std::int32_t readEntry(const ModbusMasterConfig& c, LinkState& s, const ModbusMasterRequest& e, std::uint8_t fc,
                       std::uint8_t address) {
  const bool bits = fc <= 2;
  const std::int32_t limit = bits ? s.t.bitLimit : s.t.regLimit;
  std::int32_t start = e.firstAddress, index = e.firstIndex, left = e.count, result = 0;
  while (left > 0) {
    const std::int32_t n = std::min(left, limit);
    putHeader(s.request, address, fc, start, n);
    result = exchange(s, e);
    if (result == 0) {
      if (!s.hold) countPoll(c.instance);
      const std::int32_t items = mod_replyItems(&s.reply, fc, n);
      if (bits)
        storedig(c.bitRead + index, items, s.reply.frame + 3, c.instance, index, s.redundancy.force);
      else
        storereg(c.regRead + index, items, s.reply.frame + 3, c.instance, index, s.redundancy.force);
    }
    start += n;
    index += n;
    left -= n;
  }
  return result;
}

// Codes 15 and 16: multiple writes while the peer takes them, else item by item.
std::int32_t writeEntry(const ModbusMasterConfig& c, LinkState& s, const ModbusMasterRequest& e, std::uint8_t fc,
                        std::uint8_t address) {
  const bool bits = fc == 15;
  std::int32_t start = e.firstAddress, index = e.firstIndex, left = e.count, result = 0;
  while (left > 0) {
    std::int32_t n = 1;
    if (s.multiWrites && left > 1) {
      n = std::min(left, bits ? s.t.bitLimit : s.t.regLimit);
      putHeader(s.request, address, fc, start, n);
      const std::int32_t bytes = bits ? fetchdig(c.coilWrite + index, n, s.request.frame + 7, n)
                                      : fetchreg(c.regWrite + index, n, s.request.frame + 7, n);
      s.request.frame[6] = static_cast<std::uint8_t>(bytes);
      s.request.length = bytes + 7;
    } else if (bits) {
      putHeader(s.request, address, 5, start, c.coilWrite[index] == 1 ? 0xFF00 : 0x0000);
    } else {
      putHeader(s.request, address, 6, start, c.regWrite[index]);
    }
    result = exchange(s, e);
    if (result == 1) s.multiWrites = false;
    start += n;
    index += n;
    left -= n;
  }
  return result;
}

}  // namespace

std::int32_t modqput(ModbusRequestQueue* q, std::int32_t delay, std::uintptr_t key) {
  if ((q->head + 1) % kModQueueSlots == q->tail) return -1;
  std::int32_t before = 0;
  for (std::uint32_t i = q->tail; i != q->head; i = (i + 1) % kModQueueSlots) before += q->slot[i].delay;
  q->slot[q->head] = {delay - before, key};
  q->head = (q->head + 1) % kModQueueSlots;
  return 1;
}

std::int32_t modqon(const ModbusRequestQueue* q, std::uintptr_t key) {
  for (std::uint32_t i = q->tail; i != q->head; i = (i + 1) % kModQueueSlots)
    if (q->slot[i].key == key) return 1;
  return 0;
}

std::int32_t modqrmv(ModbusRequestQueue* q) {
  if (q->head == q->tail) return -1;
  q->tail = (q->tail + 1) % kModQueueSlots;
  return 1;
}

void ModMstr_SetIp(const ModbusMasterRequest* e, ModbusFrameBuffer* b) {
  auto octet = [&](int i) { return static_cast<std::uint32_t>(*e->octet[i]); };
  b->peer = sockaddr_in{};
  b->peer.sin_family = AF_INET;
  b->peer.sin_port = htons(static_cast<std::uint16_t>(*e->serverPort & 0xffff));
  b->peer.sin_addr.s_addr = htonl((octet(0) << 24) + (octet(1) << 16) + (octet(2) << 8) + octet(3));
}

void do_modmstr(std::intptr_t block) {
  auto* given = reinterpret_cast<ModbusMasterConfig*>(block);
  const ModbusMasterConfig c = *given;
  QMOS_FreeMem(given, sizeof *given);
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  ModTaskEnable();
  QMOS_SleepMillisec(kSettleMs);
  *c.elapsedMs = 0;

  LinkState s;
  const ModbusMasterRequest* e = c.requests;
  for (;;) {
    while (ApplicationRunning == 0) QMOS_SleepMillisec(kIdleMs);
    CheckRedundantCpusModbusSlave(&s.redundancy.lastBackup, &s.redundancy.force, &s.redundancy.countdown, 1);
    if (s.hold)
      s.hold = false;
    else if (s.lastResult == 0)
      countPoll(c.instance);
    if (s.closed && !modDeviceFault(s.device)) {
      s.closed = false;
      s.device = -1;
    }
    const std::int32_t port = *c.port;
    std::int32_t mode = *c.mode;
    if (mode != 1 && mode != 2) mode = 1;
    if (port != s.device || mode != s.mode) {
      if (s.device >= 0) MOD_ShutdownTCPSocket(s.device, 1);
      if (port <= 0 || port >= ndevs) {
        s.device = -1;
        QMOS_SleepMillisec(kNoDeviceMs);
        continue;
      }
      s.device = port;
      s.mode = mode;
      s.t = transportFor(port, mode);
    }
    const bool tcp = s.t.tcp;
    // Entry set-up.
    modControl(s.device, kCtlTimeout, *e->timeoutMs);
    modControl(s.device, kCtlSlaveAddress, *e->address);
    const auto address = static_cast<std::uint8_t>(*e->address);
    std::uint32_t* errorWord = c.errorWordSelector == 1 ? &e->status[0] : &e->status[1];
    const auto key = reinterpret_cast<std::uintptr_t>(e->address);
    bool polled = true;
    if (s.queue.head != s.queue.tail && modqon(&s.queue, key) == 1) {
      const auto& front = s.queue.slot[s.queue.tail];
      if (s.permit && front.delay <= 0 && front.key == key) {
        static_cast<void>(modqrmv(&s.queue));  // the queue holds the entry just looked at
        s.permit = false;
        s.retryAllowed = false;
      } else {
        polled = false;
      }
    }
    if (polled) {
      if (tcp) {
        ModMstr_SetIp(e, &s.request);
        const std::uint32_t ip = ntohl(s.request.peer.sin_addr.s_addr);
        const std::uint32_t peerPort = ntohs(s.request.peer.sin_port);
        if (ip != RodeEthPortIP[s.device] || peerPort != RodeEthPortNum[s.device]) {
          MOD_ShutdownTCPSocket(s.device, 1);
          RodeEthPortIP[s.device] = ip;
          RodeEthPortNum[s.device] = peerPort;
        }
      }
      const auto fc = static_cast<std::uint8_t>(e->function >> 24);
      std::int32_t result;
      if (fc >= 1 && fc <= 4) {
        result = readEntry(c, s, *e, fc, address);
      } else if (fc == 15 || fc == 16) {
        result = writeEntry(c, s, *e, fc, address);
      } else {
        // Nothing can be sent for it: the entry keeps the value reserved for it and takes no part
        // in retries, hold-off or the cycle's success.
        MOD_SetErrorValue(errorWord, e, s.device, c.instance, kModUnsupported);
        s.lastResult = kModUnsupported;
        result = -1;
      }
      if (result >= 0) {
        if (result == kModOtherAddress && tcp) MOD_ShutdownTCPSocket(s.device, 1);
        if (result == kModNotOpen) s.closed = true;
        if (result <= kLastSuccessValue) s.success = true;
        if (*errorWord != static_cast<std::uint32_t>(result))
          MOD_SetErrorValue(errorWord, e, s.device, c.instance, static_cast<std::uint32_t>(result));
        s.lastResult = result;
        if (result > kLastSuccessValue) {
          if (result != kModTimeout) QMOS_SleepMillisec(static_cast<std::uint32_t>(std::max(0, *e->timeoutMs)));
          if (s.retryAllowed) {
            s.retryAllowed = false;
            s.hold = true;
            continue;  // the same entry once more
          }
          MOD_SetErrorValue(errorWord, e, s.device, c.instance, kModTimeout);
          s.hold = true;
          if (tcp)
            MOD_ShutdownTCPSocket(s.device, 1);
          else
            // A full queue leaves the entry without its hold-off: it is polled again at once.
            static_cast<void>(modqput(&s.queue, s.noSuccess ? 0 : kHoldOffMs, key));
        }
      }
    }
    // Next entry.
    s.retryAllowed = !tcp;
    ++e;
    if (e->address != kModRequestEnd) continue;
    // Cycle end.
    // Stops at 0: only "run out" is read, and years of cycles after the last reset would run past
    // the range.
    if (s.redundancy.countdown <= 0) s.redundancy.force = 0;
    else --s.redundancy.countdown;
    if (*c.cycleMs - *c.elapsedMs > 0) QMOS_SleepMillisec(static_cast<std::uint32_t>(*c.cycleMs - *c.elapsedMs));
    const std::int32_t elapsed = *c.elapsedMs;  // the whole cycle, the sleep included
    if (s.queue.head != s.queue.tail) {
      auto& front = s.queue.slot[s.queue.tail];
      front.delay = s.success ? std::max(0, front.delay - elapsed) : 0;
    }
    s.noSuccess = !s.success;
    *c.elapsedMs = 0;
    s.permit = true;
    s.success = false;
    e = c.requests;
  }
}

vx::TASK_ID modmstr(std::int32_t* port, std::int32_t* mode, const void* modbusRead, std::uint32_t* coilWrite,
                    std::uint32_t* bitRead, std::uint16_t* regRead, std::uint16_t* regWrite,
                    const ModbusMasterRequest* requests, std::uint32_t* statusRecord, std::int32_t* elapsedMs,
                    std::int32_t* cycleMs, std::int32_t errorWordSelector, std::int32_t instance, std::int32_t zero) {
  if (requests == nullptr || requests[0].address == kModRequestEnd) return 0;
  if (instance < 0 || instance >= kModbusInstanceLimit) {
    char text[64];
    std::snprintf(text, sizeof text, "Modbus Master exceeded %d port instances", kModbusInstanceLimit);
    QMIO_SendAppSysError(text);
    return 0;
  }
  auto* block = static_cast<ModbusMasterConfig*>(QMOS_GetMem(sizeof(ModbusMasterConfig)));
  if (block == nullptr) {
    QMIO_SendAppSysError("Modbus Master could not allocate memory");
    return 0;
  }
  *block = ModbusMasterConfig{port,     mode,        modbusRead, coilWrite, bitRead,           regRead,  regWrite,
                              requests, statusRecord, elapsedMs, cycleMs,   errorWordSelector, instance, zero};
  vx::TASK_ID tid =
      QMOS_CreateProcess(do_modmstr, kStackBytes, kPriority, "do_modmstr", reinterpret_cast<std::intptr_t>(block));
  if (tid == 0) {
    QMOS_FreeMem(block, sizeof *block);
    return 0;
  }
  _modMPid[instance] = tid;
  // A task that is already running needs no resume.
  static_cast<void>(QMOS_ResumeProcess(tid));
  QMOS_SleepMillisec(20);
  return tid;
}
