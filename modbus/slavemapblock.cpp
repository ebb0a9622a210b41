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
struct Kind {
  int ports;
  bool servedOnly;
};
constexpr Kind kSlavePort{1, false};
constexpr Kind kSlaveMap{kMaxPorts, true};

template <typename T>
T& word(const BlockFrame& f, int port, int member) {
  return f.at<T>(portField(port, member));
}

int instanceOf(const BlockFrame& f, int port) {
  const std::int32_t n = word<std::int32_t>(f, port, kInstance);
  return n >= 0 && n < kModbusInstanceLimit ? n : -1;
}

// A table is as long as its highest item present on the sheet, or as its count input.
int itemsOf(const BlockFrame& f, int ports, int member, int countField) {
  int count = 0;
  for (int k = 1; k <= f.repeat; ++k)
    if (f.wired(item(ports, k, member))) count = k;
  const int field = common(ports, countField);
  if (f.wired(field) && f.at<std::int32_t>(field) > count)
    count = std::min<std::int32_t>(f.at<std::int32_t>(field), kMaxItems);
  return count;
}

// A table may be longer than the sheet's items (its count input): the frame ends at the last
// item, and the pointers past it are the next block's.
bool has(const BlockFrame& f, int ports, int k, int member) { return k <= f.repeat && f.wired(item(ports, k, member)); }

float scaleOf(const BlockFrame& f, int ports, int k, int member) {
  return has(f, ports, k, member) ? f.at<float>(item(ports, k, member)) : 1.0f;
}

bool flag(const BlockFrame& f, int index) { return f.wired(index) && f.at<std::int32_t>(index) != 0; }


// The server hands a TCP connection to a port by the port's device and address words, which it
// finds by their place in mr_i; a port whose words lie elsewhere is served on its own device only.
void offerToTcpServer(const BlockFrame& f, int port) {
  const std::int32_t portIndex = Fetch_tCntIValAddress(&word<std::int32_t>(f, port, kPort));
  const std::int32_t addressIndex = Fetch_tCntIValAddress(&word<std::int32_t>(f, port, kAddressCopy));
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

template <Kind kKind>
void start(const BlockFrame& f) {
  const int n = instanceOf(f, 0);
  if (n < 0) return;
  Tables& t = tables[n];
  t.coils.assign(static_cast<std::size_t>(itemsOf(f, kKind.ports, kCoil, kCoilCount)), 0);
  t.holding.assign(static_cast<std::size_t>(itemsOf(f, kKind.ports, kHolding, kHoldingCount)), 0);
  t.discretes.assign(static_cast<std::size_t>(itemsOf(f, kKind.ports, kDiscrete, kDiscreteCount)), 0);
  t.inputs.assign(static_cast<std::size_t>(itemsOf(f, kKind.ports, kInput, kInputCount)), 0);
  auto size = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };
  for (int p = 0; p < kKind.ports; ++p) {
    const int instance = instanceOf(f, p);
    if (instance < 0) continue;
    // A task that has already ended needs no kill.
    if (_modSPid[instance] > 0) static_cast<void>(QMOS_KillProcess(_modSPid[instance]));
    _modSPid[instance] = -1;
    word<std::int32_t>(f, p, kAddressCopy) = word<std::int32_t>(f, p, kAddress);
    const std::int32_t enable = f.wired(portField(p, kWriteEnable)) ? word<std::int32_t>(f, p, kWriteEnable) : 1;
    word<std::int32_t>(f, p, kCoilEnable) = enable != 0 ? 1 : 0;
    word<std::int32_t>(f, p, kRegEnable) = enable != 0 ? 1 : 0;
    modbus(&word<std::int32_t>(f, p, kPort), &word<std::int32_t>(f, p, kAddressCopy), &word<std::int32_t>(f, p, kMode),
           nullptr, t.coils.data(), 0, size(t.coils), t.discretes.data(), 0, size(t.discretes), t.inputs.data(), 0,
           size(t.inputs), t.holding.data(), 0, size(t.holding), &word<std::int32_t>(f, p, kErrors),
           &word<std::int32_t>(f, p, kServed), &word<std::int32_t>(f, p, kErrorNum), instance, 0,
           &word<float>(f, p, kTimeout), &word<std::int32_t>(f, p, kCoilEnable), &word<std::int32_t>(f, p, kRegEnable));
    for (int w : {kServed, kErrors, kErrorTotal, kMessageTotal, kRequest, kErrorNum}) word<std::int32_t>(f, p, w) = 0;
    word<float>(f, p, kSilence) = 0.0f;
    word<float>(f, p, kErrorPct) = 0.0f;
    offerToTcpServer(f, p);
  }
}

template <Kind kKind>
void stop(const BlockFrame& f) {
  for (int p = 0; p < kKind.ports; ++p) {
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
bool supervise(const BlockFrame& f, int p, bool servedOnly, bool reset) {
  word<std::int32_t>(f, p, kAddressCopy) = word<std::int32_t>(f, p, kAddress);
  const std::int32_t enable = f.wired(portField(p, kWriteEnable)) ? word<std::int32_t>(f, p, kWriteEnable) : 1;
  word<std::int32_t>(f, p, kCoilEnable) = enable != 0 ? 1 : 0;
  word<std::int32_t>(f, p, kRegEnable) = enable != 0 ? 1 : 0;
  const std::int32_t served = take(word<std::int32_t>(f, p, kServed));
  std::int32_t errors = take(word<std::int32_t>(f, p, kErrors));
  float& silence = word<float>(f, p, kSilence);
  const bool alive = servedOnly ? served != 0 : served + errors != 0;
  silence = alive ? 0.0f : silence + f.dt;
  const bool linkError = silence > word<float>(f, p, kTimeout);
  word<std::int32_t>(f, p, kLinkError) = linkError ? 1 : 0;
  std::int32_t& errorTotal = word<std::int32_t>(f, p, kErrorTotal);
  std::int32_t& messageTotal = word<std::int32_t>(f, p, kMessageTotal);
  errorTotal += errors;
  messageTotal += served + errors;
  // A reset forgets this pass's errors for the flag; the totals keep them.
  if (reset) {
    errors = 0;
    word<std::int32_t>(f, p, kExError) = 0;
    word<std::int32_t>(f, p, kErrorNum) = 0;
  }
  if (errors > 0) word<std::int32_t>(f, p, kExError) = 1;
  word<float>(f, p, kErrorPct) =
      errorTotal > 0 ? static_cast<float>(errorTotal) / static_cast<float>(messageTotal) * 100.0f : 0.0f;
  if (messageTotal > 1024) {
    errorTotal /= 2;
    messageTotal /= 2;
  }
  std::int32_t& request = word<std::int32_t>(f, p, kRequest);
  if (request != 0) {
    request = 0;
    // The request is taken once: a port that refuses it is asked again only by a new request.
    static_cast<void>(QMIO_devControl(word<std::int32_t>(f, p, kPort), kDevControlRequest, 0, 0));
  }
  return linkError;
}

void takeWrites(const BlockFrame& f, int ports, Tables& t, bool blocked) {
  for (std::size_t i = 0; i < t.coils.size(); ++i) {
    if (blocked) t.coils[i] = 0;
    const int k = static_cast<int>(i) + 1;
    if (has(f, ports, k, kCoil)) f.at<std::int32_t>(item(ports, k, kCoil)) = t.coils[i] != 0 ? 1 : 0;
  }
  for (std::size_t i = 0; i < t.holding.size(); ++i) {
    if (blocked) t.holding[i] = 0;
    const int k = static_cast<int>(i) + 1;
    if (has(f, ports, k, kHolding))
      f.at<float>(item(ports, k, kHolding)) =
          static_cast<float>(static_cast<std::int16_t>(t.holding[i])) * scaleOf(f, ports, k, kHoldingScale);
  }
}

void refreshReads(const BlockFrame& f, int ports, Tables& t) {
  for (std::size_t i = 0; i < t.discretes.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    t.discretes[i] = has(f, ports, k, kDiscrete) && f.at<std::int32_t>(item(ports, k, kDiscrete)) != 0;
  }
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    t.inputs[i] = has(f, ports, k, kInput)
                      ? InputRegisterWord(f.at<float>(item(ports, k, kInput)) * scaleOf(f, ports, k, kInputScale))
                      : 0;
  }
}

template <Kind kKind>
void step(const BlockFrame& f) {
  const int n = instanceOf(f, 0);
  if (n < 0) return;
  const bool reset = flag(f, common(kKind.ports, kReset));
  // The commands are blocked while every port is silent, or while the sheet holds them.
  bool allSilent = true;
  for (int p = 0; p < kKind.ports; ++p) allSilent = supervise(f, p, kKind.servedOnly, reset) && allSilent;
  const bool blocked = allSilent || flag(f, common(kKind.ports, kInitWrites));
  takeWrites(f, kKind.ports, tables[n], blocked);
  refreshReads(f, kKind.ports, tables[n]);
}

}  // namespace

bool RegisterSlaveMapBlock() {
  const bool port = RegisterDeviceBlock(DeviceType::MOD_SLAVE, DeviceBlockCode{step<kSlavePort>, start<kSlavePort>,
                                                                     stop<kSlavePort>}) == DeviceRegistration::Done;
  const bool map = RegisterDeviceBlock(DeviceType::MOD_MAP, DeviceBlockCode{step<kSlaveMap>, start<kSlaveMap>,
                                                                  stop<kSlaveMap>}) == DeviceRegistration::Done;
  return port && map;
}
