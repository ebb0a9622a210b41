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
  const std::int32_t n = f.at<std::int32_t>(kInstance);
  return n >= 0 && n < kModbusLoopers ? n : -1;
}

int registersOf(const BlockFrame& f) { return f.repeat < kMaxRegisters ? f.repeat : kMaxRegisters; }

std::int32_t timeoutMs(const BlockFrame& f) {
  return SaturatedInt32(static_cast<double>(f.at<float>(kTimeout) * 1000.0f));
}

bool flag(const BlockFrame& f, int index) { return f.wired(index) && f.at<std::int32_t>(index) != 0; }

void copyAddress(const BlockFrame& f) {
  f.at<std::int32_t>(kAddressWord) = f.at<std::int32_t>(kAddress);
  for (int i = 0; i < 4; ++i) f.at<std::int32_t>(kOctet1 + i) = f.at<std::int32_t>(kIp1 + i);
}

void linkStart(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  // A task that has already ended needs no kill.
  // A task that has already ended needs no kill.
  if (_modMPid[n] > 0) static_cast<void>(QMOS_KillProcess(_modMPid[n]));
  _modMPid[n] = -1;
  LinkData& d = links[n];
  d = LinkData{};
  for (int w : {kLinkError, kError1, kErrorNum1, kError2, kErrorNum2, kFlag, kCode1, kCode2, kLastLooper})
    f.at<std::int32_t>(w) = 0;
  f.at<float>(kStall) = 0.0f;
  f.at<std::int32_t>(kTimeoutMs) = timeoutMs(f);
  copyAddress(f);
  d.table[0] = {&f.at<std::int32_t>(kAddressWord),
                kReadInputRegisters << 24,
                d.status,
                f.at<std::int32_t>(kFirstAddress),
                0,
                registersOf(f),
                &f.at<std::int32_t>(kTimeoutMs),
                {&f.at<std::int32_t>(kOctet1), &f.at<std::int32_t>(kOctet2), &f.at<std::int32_t>(kOctet3),
                 &f.at<std::int32_t>(kOctet4)},
                &d.serverPort,
                0};
  d.table[1] = {kModRequestEnd, 0xFFFFFFFFu, nullptr, 0, 0, 0, nullptr, {}, nullptr, 0};
  modmstr(&f.at<std::int32_t>(kPort), &f.at<std::int32_t>(kMode), nullptr, d.coils, d.bits, d.registers, d.holding,
          d.table, d.status, &f.at<std::int32_t>(kElapsedMs), &f.at<std::int32_t>(kCycleMs), 1, n, 0);
  f.at<std::int32_t>(kCycleMs) = static_cast<std::int32_t>(std::lround(f.dt * 1000.0f));
  f.at<std::int32_t>(kElapsedMs) = 0;
}

void linkStop(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0 || _modMPid[n] <= 0) return;
  static_cast<void>(QMOS_KillProcess(_modMPid[n]));
  _modMPid[n] = -1;
}

float scaleOf(const BlockFrame& f, int k) { return f.wired(item(k, kScale)) ? f.at<float>(item(k, kScale)) : 1.0f; }

void decode(const BlockFrame& f, const LinkData& d) {
  for (int k = 1; k <= registersOf(f); ++k)
    f.at<float>(item(k, kValue)) = static_cast<float>(static_cast<std::int16_t>(d.registers[k - 1])) * scaleOf(f, k);
}

// The values take their defaults, and the image is rewritten from them as the peer would have
// sent them: a scaled register rounded half away from zero, its low 16 bits.
void fallback(const BlockFrame& f, LinkData& d) {
  for (int k = 1; k <= registersOf(f); ++k) {
    const float value = f.wired(item(k, kDefault)) ? f.at<float>(item(k, kDefault)) : 0.0f;
    f.at<float>(item(k, kValue)) = value;
    if (!f.wired(item(k, kScale))) {
      d.registers[k - 1] = 0;
      continue;
    }
    d.registers[k - 1] = InputRegisterWord(value / scaleOf(f, k));
  }
}

void latch(const BlockFrame& f, int error, int number, std::int32_t code) {
  if (code == 0) return;
  f.at<std::int32_t>(error) = 1;
  f.at<std::int32_t>(number) = code;
}

void linkStep(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  LinkData& d = links[n];
  f.at<std::int32_t>(kElapsedMs) += f.at<std::int32_t>(kCycleMs);
  const auto looper = static_cast<std::int32_t>(ModbusLooper[n]);
  float& stall = f.at<float>(kStall);
  if (looper != f.at<std::int32_t>(kLastLooper)) {
    stall = 0.0f;
    f.at<std::int32_t>(kLastLooper) = looper;
  } else {
    stall += kStallStep;
  }
  f.at<std::int32_t>(kTimeoutMs) = timeoutMs(f);
  copyAddress(f);
  std::int32_t& working = f.at<std::int32_t>(kFlag);
  std::int32_t& code1 = f.at<std::int32_t>(kCode1);
  working = 0;
  code1 = 0;
  f.at<std::int32_t>(kCode2) = 0;
  const std::uint32_t status = d.status[0];
  if (status == kLinkFailed)
    working = 1;
  else if (status != 0)
    code1 = static_cast<std::int32_t>(status);
  if (2.0f * f.at<float>(kTimeout) < stall) working = 1;
  if (f.at<std::int32_t>(kLinkError) == 0 && f.at<std::int32_t>(kInhibit) == 0)
    decode(f, d);
  else
    fallback(f, d);
  f.at<std::int32_t>(kLinkError) = working;
  f.at<std::int32_t>(kLinkError2) = 1;
  if (flag(f, kReset) || f.at<std::int32_t>(kErrorReset) != 0) {
    for (int w : {kError1, kErrorNum1, kError2, kErrorNum2}) f.at<std::int32_t>(w) = 0;
  } else {
    latch(f, kError1, kErrorNum1, code1);
    latch(f, kError2, kErrorNum2, f.at<std::int32_t>(kCode2));
  }
  d.coils[0] = 0;
}

}  // namespace

bool RegisterMasterLinkBlocks() {
  return RegisterDeviceBlock(DeviceType::TCP_LINK, DeviceBlockCode{linkStep, linkStart, linkStop}) ==
         DeviceRegistration::Done;
}
