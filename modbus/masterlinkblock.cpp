#include "modbus/masterlinkblock.h"

#include <cmath>
#include <cstdint>

#include "blocks/deviceblocks.h"
#include "blocks/masterlinkfields.h"
#include "modbus/MODMSTR.h"
#include "modbus/registerword.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockcommon.h"

namespace {

using namespace masterlink;

constexpr std::uint32_t kLinkFailed = 23;
constexpr std::uint32_t kReadInputRegisters = 4;
constexpr float kStallStep = 0.04f;  // per pass: the stall limit is twice the time-out at half rate

// What the link task reads and writes, per master instance. It lives as long as the program: a
// link task that is being stopped may still use it.
struct LinkData {
  std::uint16_t registers[kMaxRegisters] = {};
  std::uint32_t coils[1] = {}, bits[1] = {};
  std::uint16_t holding[1] = {};
  std::uint32_t status[2] = {};
  std::int32_t serverPort = 0;  // 0: the Modbus TCP port
  ModbusMasterRequest table[2] = {};
};
LinkData links[kModbusLoopers];

int instanceOf(const BlockFrame& f) {
  const std::int32_t n = f[kInstance];
  return n >= 0 && n < kModbusLoopers ? n : -1;
}

int registersOf(const BlockFrame& f) { return f.repeat < kMaxRegisters ? f.repeat : kMaxRegisters; }

std::int32_t timeoutMs(const BlockFrame& f) {
  return SaturatedInt32(static_cast<double>(f[kTimeout] * 1000.0f));
}

bool flag(const BlockFrame& f, Field<ValueType::Bool> h) { return f.wired(h) && f[h] != 0; }

void copyAddress(const BlockFrame& f) {
  f[kAddressWord] = f[kAddress];
  for (int i = 0; i < 4; ++i) f[kOctet[i]] = f[kIp[i]];
}

void linkStart(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  // A task that has already ended needs no kill.
  if (_modMPid[n] > 0) static_cast<void>(QMOS_KillProcess(_modMPid[n]));
  _modMPid[n] = -1;
  LinkData& d = links[n];
  d = LinkData{};
  f[kLinkError] = f[kError1] = f[kError2] = f[kFlag] = 0;
  f[kErrorNum1] = f[kErrorNum2] = f[kCode1] = f[kCode2] = f[kLastLooper] = 0;
  f[kStall] = 0.0f;
  f[kTimeoutMs] = timeoutMs(f);
  copyAddress(f);
  d.table[0] = {&f[kAddressWord],
                kReadInputRegisters << 24,
                d.status,
                f[kFirstAddress],
                0,
                registersOf(f),
                &f[kTimeoutMs],
                {&f[kOctet[0]], &f[kOctet[1]], &f[kOctet[2]], &f[kOctet[3]]},
                &d.serverPort,
                0};
  d.table[1] = {kModRequestEnd, 0xFFFFFFFFu, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  modmstr(&f[kPort], &f[kMode], nullptr, d.coils, d.bits, d.registers, d.holding,
          d.table, d.status, &f[kElapsedMs], &f[kCycleMs], 1, n, 0);
  f[kCycleMs] = static_cast<std::int32_t>(std::lround(f.dt * 1000.0f));
  f[kElapsedMs] = 0;
}

void linkStop(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0 || _modMPid[n] <= 0) return;
  static_cast<void>(QMOS_KillProcess(_modMPid[n]));
  _modMPid[n] = -1;
}

float scaleOf(const BlockFrame& f, int k) { return f.wired(kScale, k - 1) ? f.at(kScale, k - 1) : 1.0f; }

void decode(const BlockFrame& f, const LinkData& d) {
  for (int k = 1; k <= registersOf(f); ++k)
    f.at(kValue, k - 1) = static_cast<float>(static_cast<std::int16_t>(d.registers[k - 1])) * scaleOf(f, k);
}

// The values take their defaults, and the image is rewritten from them as the peer would have
// sent them: a scaled register rounded half away from zero, its low 16 bits. In the pass that finds
// the link back the image already holds the reply that brought it back (of a poll of several
// requests, its last request's), for the next pass to decode: rewritten, the defaults would stand
// as good values until the peer's next reply.
void fallback(const BlockFrame& f, LinkData& d, bool rewriteImage) {
  for (int k = 1; k <= registersOf(f); ++k) {
    const float value = f.wired(kDefault, k - 1) ? f.at(kDefault, k - 1) : 0.0f;
    f.at(kValue, k - 1) = value;
    if (!rewriteImage) continue;
    if (!f.wired(kScale, k - 1)) {
      d.registers[k - 1] = 0;
      continue;
    }
    d.registers[k - 1] = InputRegisterWord(value / scaleOf(f, k));
  }
}

void latch(const BlockFrame& f, Field<ValueType::Bool> error, Field<ValueType::Int> number, std::int32_t code) {
  if (code == 0) return;
  f[error] = 1;
  f[number] = code;
}

void linkStep(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  LinkData& d = links[n];
  f[kElapsedMs] += f[kCycleMs];
  const auto looper = static_cast<std::int32_t>(ModbusLooper[n]);
  float& stall = f[kStall];
  if (looper != f[kLastLooper]) {
    stall = 0.0f;
    f[kLastLooper] = looper;
  } else {
    stall += kStallStep;
  }
  f[kTimeoutMs] = timeoutMs(f);
  copyAddress(f);
  std::int32_t& working = f[kFlag];
  std::int32_t& code1 = f[kCode1];
  working = 0;
  code1 = 0;
  f[kCode2] = 0;
  const std::uint32_t status = d.status[0];
  if (status == kLinkFailed)
    working = 1;
  else if (status != 0)
    code1 = static_cast<std::int32_t>(status);
  if (2.0f * f[kTimeout] < stall) working = 1;
  if (f[kLinkError] == 0 && f[kInhibit] == 0)
    decode(f, d);
  else
    fallback(f, d, working != 0 || f[kInhibit] != 0);
  f[kLinkError] = working;
  f[kLinkError2] = 1;
  if (flag(f, kReset) || f[kErrorReset] != 0) {
    f[kError1] = f[kError2] = 0;
    f[kErrorNum1] = f[kErrorNum2] = 0;
  } else {
    latch(f, kError1, kErrorNum1, code1);
    latch(f, kError2, kErrorNum2, f[kCode2]);
  }
  d.coils[0] = 0;
}

}  // namespace

bool RegisterMasterLinkBlocks() {
  return RegisterDeviceBlock(DeviceType::TCP_LINK, DeviceBlockCode{linkStep, linkStart, linkStop}) ==
         DeviceRegistration::Done;
}
