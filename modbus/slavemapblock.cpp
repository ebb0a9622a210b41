#include "modbus/slavemapblock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks/deviceblocks.h"
#include "modbus/registerword.h"
#include "blocks/slavemapfields.h"
#include "data/vartables.h"
#include "modbus/MODBUS.h"
#include "modbus/ModbusSupport.h"
#include "modbus/scan_tcp.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"

namespace {

using namespace slavemap;

// The tables of one block, kept under the runtime instance of its first port. They live as long
// as the program: a port task that is being stopped may still read them.
struct Tables {
  std::vector<std::uint32_t> coils, discretes;
  std::vector<std::uint16_t> inputs, holding;
};
Tables tables[kModbusInstanceLimit];

constexpr std::int32_t kDevControlRequest = 27;

// How a type supervises its ports. The simulator link counts any message, good or bad, as a sign
// of life; the map counts only served requests, so a port that hears nothing but garbage falls
// into link error.
template <int kPorts>
struct Kind {
  const Layout<kPorts>& fields;
  bool servedOnly;
};
constexpr Kind<1> kPortKind{kSlavePort, false};
constexpr Kind<kMaxPorts> kMapKind{kSlaveMap, true};

int instanceOf(const BlockFrame& f, const PortFields& p) {
  const std::int32_t n = f[p.instance];
  return n >= 0 && n < kModbusInstanceLimit ? n : -1;
}

// A table is as long as its highest item present on the sheet, or as its count input.
template <EachHandle Item>
int itemsOf(const BlockFrame& f, Item member, Field<ValueType::Int> countField) {
  int count = 0;
  for (int k = 1; k <= f.repeat; ++k)
    if (f.wired(member, k - 1)) count = k;
  if (f.wired(countField) && f[countField] > count) count = std::min<std::int32_t>(f[countField], kMaxItems);
  return count;
}

// A table may be longer than the sheet's items (its count input): the frame ends at the last
// item, and the pointers past it are the next block's.
template <EachHandle Item>
bool has(const BlockFrame& f, int k, Item member) {
  return k <= f.repeat && f.wired(member, k - 1);
}

float scaleOf(const BlockFrame& f, int k, EachField<ValueType::Real> member) {
  return has(f, k, member) ? f.at(member, k - 1) : 1.0f;
}

bool flag(const BlockFrame& f, Field<ValueType::Bool> h) { return f.wired(h) && f[h] != 0; }

// The server hands a TCP connection to a port by the port's device and address words, which it
// finds by their place in mr_i; a port whose words lie elsewhere is served on its own device only.
void offerToTcpServer(const BlockFrame& f, const PortFields& p) {
  const std::int32_t portIndex = Fetch_tCntIValAddress(&f[p.port]);
  const std::int32_t addressIndex = Fetch_tCntIValAddress(&f[p.addressCopy]);
  auto inTable = [](std::int32_t i) { return i >= 0 && i < NUM_mr_i; };
  if (!inTable(portIndex) || !inTable(addressIndex)) return;
  for (int e = 0; e < kTcpModsEntries; ++e) {
    TcpModsEntry& entry = TCPMods[e];
    // A start after a stop finds its own entry again.
    if (entry.portIndex >= 0 && !(entry.array == 1 && entry.portIndex == portIndex)) continue;
    entry = {1, portIndex, addressIndex};
    return;
  }
}

template <const auto& kKind>
void start(const BlockFrame& f) {
  const auto& h = kKind.fields;
  const int n = instanceOf(f, h.port[0]);
  if (n < 0) return;
  Tables& t = tables[n];
  t.coils.assign(static_cast<std::size_t>(itemsOf(f, h.coil, h.coilCount)), 0);
  t.holding.assign(static_cast<std::size_t>(itemsOf(f, h.holding, h.holdingCount)), 0);
  t.discretes.assign(static_cast<std::size_t>(itemsOf(f, h.discrete, h.discreteCount)), 0);
  t.inputs.assign(static_cast<std::size_t>(itemsOf(f, h.input, h.inputCount)), 0);
  auto size = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };
  for (const PortFields& p : h.port) {
    const int instance = instanceOf(f, p);
    if (instance < 0) continue;
    // A task that has already ended needs no kill.
    if (_modSPid[instance] > 0) static_cast<void>(QMOS_KillProcess(_modSPid[instance]));
    _modSPid[instance] = -1;
    f[p.addressCopy] = f[p.address];
    const std::int32_t enable = f.wired(p.writeEnable) ? f[p.writeEnable] : 1;
    f[p.coilEnable] = enable != 0 ? 1 : 0;
    f[p.regEnable] = enable != 0 ? 1 : 0;
    modbus(&f[p.port], &f[p.addressCopy], &f[p.mode], nullptr, t.coils.data(), 0, size(t.coils), t.discretes.data(), 0,
           size(t.discretes), t.inputs.data(), 0, size(t.inputs), t.holding.data(), 0, size(t.holding), &f[p.errors],
           &f[p.served], &f[p.errorNum], instance, 0, &f[p.timeout], &f[p.coilEnable], &f[p.regEnable]);
    f[p.served] = f[p.errors] = f[p.errorTotal] = f[p.messageTotal] = f[p.request] = f[p.errorNum] = 0;
    f[p.silence] = 0.0f;
    f[p.errorPct] = 0.0f;
    offerToTcpServer(f, p);
  }
}

template <const auto& kKind>
void stop(const BlockFrame& f) {
  for (const PortFields& p : kKind.fields.port) {
    const int n = instanceOf(f, p);
    if (n < 0 || _modSPid[n] <= 0) continue;
    // A task that has already ended needs no kill.
    static_cast<void>(QMOS_KillProcess(_modSPid[n]));
    _modSPid[n] = -1;
  }
}

// Taken and cleared in one step: an increment by the port task is either in this pass's count or
// left for the next one, never lost.
std::int32_t take(std::int32_t& counter) { return std::atomic_ref<std::int32_t>(counter).exchange(0); }

// Answers whether the port is in link error.
bool supervise(const BlockFrame& f, const PortFields& p, bool servedOnly, bool reset) {
  f[p.addressCopy] = f[p.address];
  const std::int32_t enable = f.wired(p.writeEnable) ? f[p.writeEnable] : 1;
  f[p.coilEnable] = enable != 0 ? 1 : 0;
  f[p.regEnable] = enable != 0 ? 1 : 0;
  const std::int32_t served = take(f[p.served]);
  std::int32_t errors = take(f[p.errors]);
  float& silence = f[p.silence];
  const bool alive = servedOnly ? served != 0 : served + errors != 0;
  silence = alive ? 0.0f : silence + f.dt;
  const bool linkError = silence > f[p.timeout];
  f[p.linkError] = linkError ? 1 : 0;
  std::int32_t& errorTotal = f[p.errorTotal];
  std::int32_t& messageTotal = f[p.messageTotal];
  errorTotal += errors;
  messageTotal += served + errors;
  // A reset forgets this pass's errors for the flag; the totals keep them.
  if (reset) {
    errors = 0;
    f[p.exError] = 0;
    f[p.errorNum] = 0;
  }
  if (errors > 0) f[p.exError] = 1;
  f[p.errorPct] = errorTotal > 0 ? static_cast<float>(errorTotal) / static_cast<float>(messageTotal) * 100.0f : 0.0f;
  if (messageTotal > 1024) {
    errorTotal /= 2;
    messageTotal /= 2;
  }
  std::int32_t& request = f[p.request];
  if (request != 0) {
    request = 0;
    // The request is taken once: a port that refuses it is asked again only by a new request.
    static_cast<void>(QMIO_devControl(f[p.port], kDevControlRequest, 0, 0));
  }
  return linkError;
}

// While no port may write coils (the unit in local, say), a master's writes are answered but not
// taken, so it cannot withdraw a coil it set before: the coils are dropped then, or a raise, a
// start or a mode request the master has since released would act again once writes return. The
// holding registers are set points, not commands, and stay.
template <int kPorts>
void takeWrites(const BlockFrame& f, const Layout<kPorts>& h, Tables& t, bool blocked) {
  bool coilsWritable = false;
  for (const PortFields& p : h.port)
    if (instanceOf(f, p) >= 0 && f[p.coilEnable] == 1) coilsWritable = true;
  for (std::size_t i = 0; i < t.coils.size(); ++i) {
    if (blocked || !coilsWritable) t.coils[i] = 0;
    const int k = static_cast<int>(i) + 1;
    if (has(f, k, h.coil)) f.at(h.coil, k - 1) = t.coils[i] != 0 ? 1 : 0;
  }
  for (std::size_t i = 0; i < t.holding.size(); ++i) {
    if (blocked) t.holding[i] = 0;
    const int k = static_cast<int>(i) + 1;
    if (has(f, k, h.holding))
      f.at(h.holding, k - 1) =
          static_cast<float>(static_cast<std::int16_t>(t.holding[i])) * scaleOf(f, k, h.holdingScale);
  }
}

template <int kPorts>
void refreshReads(const BlockFrame& f, const Layout<kPorts>& h, Tables& t) {
  for (std::size_t i = 0; i < t.discretes.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    t.discretes[i] = has(f, k, h.discrete) && f.at(h.discrete, k - 1) != 0;
  }
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    t.inputs[i] =
        has(f, k, h.input) ? InputRegisterWord(f.at(h.input, k - 1) * scaleOf(f, k, h.inputScale)) : 0;
  }
}

template <const auto& kKind>
void step(const BlockFrame& f) {
  const auto& h = kKind.fields;
  const int n = instanceOf(f, h.port[0]);
  if (n < 0) return;
  const bool reset = flag(f, h.reset);
  // The commands are blocked while every port is silent, or while the sheet holds them.
  bool allSilent = true;
  for (const PortFields& p : h.port) allSilent = supervise(f, p, kKind.servedOnly, reset) && allSilent;
  const bool blocked = allSilent || flag(f, h.initWrites);
  takeWrites(f, h, tables[n], blocked);
  refreshReads(f, h, tables[n]);
}

}  // namespace

bool RegisterSlaveMapBlock() {
  const bool port = RegisterDeviceBlock(DeviceType::MOD_SLAVE, DeviceBlockCode{step<kPortKind>, start<kPortKind>,
                                                                     stop<kPortKind>}) == DeviceRegistration::Done;
  const bool map = RegisterDeviceBlock(DeviceType::MOD_MAP, DeviceBlockCode{step<kMapKind>, start<kMapKind>,
                                                                  stop<kMapKind>}) == DeviceRegistration::Done;
  return port && map;
}
