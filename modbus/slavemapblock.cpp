#include "modbus/slavemapblock.h"

#include <cstdint>
#include <vector>

#include "blocks/deviceblocks.h"
#include "blocks/slavemapfields.h"
#include "modbus/MODBUS.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"

namespace {

using namespace slavemap;

// The tables of one runtime instance. They live as long as the program: a port task that is
// being stopped may still read them.
struct Tables {
  std::vector<std::uint32_t> coils, discretes;
  std::vector<std::uint16_t> inputs, holding;
};
Tables tables[kModbusInstanceLimit];

constexpr std::int32_t kDevControlRequest = 27;

int instanceOf(const BlockFrame& f) {
  const std::int32_t n = f.at<std::int32_t>(kInstance);
  return n >= 0 && n < kModbusInstanceLimit ? n : -1;
}

// A table is as long as its highest item present on the sheet.
int itemsOf(const BlockFrame& f, int member) {
  int count = 0;
  for (int k = 1; k <= f.repeat; ++k)
    if (f.wired(item(k, member))) count = k;
  return count;
}

float scaleOf(const BlockFrame& f, int k, int member) {
  return f.wired(item(k, member)) ? f.at<float>(item(k, member)) : 1.0f;
}

void start(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  if (_modSPid[n] > 0) QMOS_KillProcess(_modSPid[n]);
  _modSPid[n] = -1;
  Tables& t = tables[n];
  t.coils.assign(static_cast<std::size_t>(itemsOf(f, kCoil)), 0);
  t.holding.assign(static_cast<std::size_t>(itemsOf(f, kHolding)), 0);
  t.discretes.assign(static_cast<std::size_t>(itemsOf(f, kDiscrete)), 0);
  t.inputs.assign(static_cast<std::size_t>(itemsOf(f, kInput)), 0);
  for (int w : {kServed, kErrors, kErrorTotal, kMessageTotal, kRequest, kErrorNum}) f.at<std::int32_t>(w) = 0;
  f.at<float>(kSilence) = 0.0f;
  f.at<std::int32_t>(kAddressCopy) = f.at<std::int32_t>(kAddress);
  auto size = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };
  modbus(&f.at<std::int32_t>(kPort), &f.at<std::int32_t>(kAddressCopy), &f.at<std::int32_t>(kMode), nullptr,
         t.coils.data(), 0, size(t.coils), t.discretes.data(), 0, size(t.discretes), t.inputs.data(), 0,
         size(t.inputs), t.holding.data(), 0, size(t.holding), &f.at<std::int32_t>(kErrors),
         &f.at<std::int32_t>(kServed), &f.at<std::int32_t>(kErrorNum), n, 0, &f.at<float>(kTimeout),
         &f.at<std::int32_t>(kCoilEnable), &f.at<std::int32_t>(kRegEnable));
}

void stop(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0 || _modSPid[n] <= 0) return;
  QMOS_KillProcess(_modSPid[n]);
  _modSPid[n] = -1;
}

bool flag(const BlockFrame& f, int index) { return f.wired(index) && f.at<std::int32_t>(index) != 0; }

void supervise(const BlockFrame& f) {
  f.at<std::int32_t>(kAddressCopy) = f.at<std::int32_t>(kAddress);
  f.at<std::int32_t>(kCoilEnable) = 1;
  f.at<std::int32_t>(kRegEnable) = 1;
  // The port task counts on while the pass runs: take what was read, keep what came since.
  const std::int32_t served = f.at<std::int32_t>(kServed);
  std::int32_t errors = f.at<std::int32_t>(kErrors);
  float& silence = f.at<float>(kSilence);
  silence = served + errors == 0 ? silence + f.dt : 0.0f;
  f.at<std::int32_t>(kLinkError) = silence > f.at<float>(kTimeout) ? 1 : 0;
  std::int32_t& errorTotal = f.at<std::int32_t>(kErrorTotal);
  std::int32_t& messageTotal = f.at<std::int32_t>(kMessageTotal);
  errorTotal += errors;
  messageTotal += served + errors;
  f.at<std::int32_t>(kErrors) -= errors;
  f.at<std::int32_t>(kServed) -= served;
  if (flag(f, kReset)) {
    errors = 0;
    f.at<std::int32_t>(kExError) = 0;
    f.at<std::int32_t>(kErrorNum) = 0;
  }
  if (errors > 0) f.at<std::int32_t>(kExError) = 1;
  f.at<float>(kErrorPct) =
      errorTotal > 0 ? static_cast<float>(errorTotal) / static_cast<float>(messageTotal) * 100.0f : 0.0f;
  if (messageTotal > 1024) {
    errorTotal /= 2;
    messageTotal /= 2;
  }
  std::int32_t& request = f.at<std::int32_t>(kRequest);
  if (request != 0) {
    request = 0;
    QMIO_devControl(f.at<std::int32_t>(kPort), kDevControlRequest, 0, 0);
  }
}

void takeWrites(const BlockFrame& f, Tables& t) {
  const bool held = f.at<std::int32_t>(kLinkError) != 0 || flag(f, kInitWrites);
  for (std::size_t i = 0; i < t.coils.size(); ++i) {
    if (held) t.coils[i] = 0;
    const int field = item(static_cast<int>(i) + 1, kCoil);
    if (f.wired(field)) f.at<std::int32_t>(field) = t.coils[i] != 0 ? 1 : 0;
  }
  for (std::size_t i = 0; i < t.holding.size(); ++i) {
    if (held) t.holding[i] = 0;
    const int k = static_cast<int>(i) + 1;
    if (f.wired(item(k, kHolding)))
      f.at<float>(item(k, kHolding)) =
          static_cast<float>(static_cast<std::int16_t>(t.holding[i])) * scaleOf(f, k, kHoldingScale);
  }
}

void refreshReads(const BlockFrame& f, Tables& t) {
  for (std::size_t i = 0; i < t.discretes.size(); ++i) t.discretes[i] = flag(f, item(static_cast<int>(i) + 1, kDiscrete));
  for (std::size_t i = 0; i < t.inputs.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    t.inputs[i] = f.wired(item(k, kInput)) ? InputRegisterWord(f.at<float>(item(k, kInput)) * scaleOf(f, k, kInputScale)) : 0;
  }
}

void step(const BlockFrame& f) {
  const int n = instanceOf(f);
  if (n < 0) return;
  supervise(f);
  takeWrites(f, tables[n]);
  refreshReads(f, tables[n]);
}

}  // namespace

// Through a 32-bit integer that saturates: a product beyond its range (a saturated quotient, an
// infinity) reads as a fixed word, 0xFFFF above and 0 below, not as whatever its low bits happen to
// be; not-a-number takes the lowest integer and so reads 0.
std::uint16_t InputRegisterWord(float product) {
  const double p = product;
  const double q = p >= 0.0 ? p + 0.5 : p - 0.5;
  std::int32_t whole = INT32_MIN;
  if (q >= 2147483647.0)
    whole = INT32_MAX;
  else if (q > -2147483648.0)
    whole = static_cast<std::int32_t>(q);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
}

bool RegisterSlaveMapBlock() {
  return RegisterDeviceBlock("MOD_SLAVE", DeviceBlockCode{step, start, stop}) == DeviceRegistration::Done;
}
