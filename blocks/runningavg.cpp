// Moving average over the last N samples, one sample every LOG_RATE passes (every pass for
// LOG_RATE 1 or less); N is the instance's repeat count, the ring its repeated words, kept in the
// block's own table rather than the value arrays. The mean is summed afresh from the whole ring at
// each sample, so no rounding error accumulates over the months an average may run.
//
// Until every rate group has run (AllRgExecutedwMMM) the ring is refilled on every pass, so the
// start-up transients never enter the average; afterwards a reset refills it once every LOG_RATE
// passes and takes no sample. The fill value is FILL where it is wired, else the input itself.
#include <cstdint>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"
#include "executive/runwords.h"

namespace {

using namespace fields;

constexpr int kMaxSamples = 1000;

constexpr FieldDef kFields[] = {
    out("RUNNING_AVG", Real), hidden("index", Int),     hidden("count", Int),      hidden("rate", Int),
    hidden("ready", Bool),    in("IN", Real),           in("LOG_RATE", Int),       optionalIn("RST", Bool),
    optionalIn("FILL", Real), ownEach("ring", Real),
};
constexpr Field<Real> kOut = fieldOf(kFields, "RUNNING_AVG");
constexpr Field<Int> kIndex = fieldOf(kFields, "index");
constexpr Field<Int> kCount = fieldOf(kFields, "count");
constexpr Field<Int> kRateCopy = fieldOf(kFields, "rate");  // LOG_RATE as this pass took it
constexpr Field<Bool> kReady = fieldOf(kFields, "ready");
constexpr Field<Real> kIn = fieldOf(kFields, "IN");
constexpr Field<Int> kRate = fieldOf(kFields, "LOG_RATE");
constexpr Field<Bool> kReset = fieldOf(kFields, "RST");
constexpr Field<Real> kFill = fieldOf(kFields, "FILL");
constexpr EachField<Real> kRing = fieldOf(kFields, "ring");

void runningAverageStep(const BlockFrame& f) {
  const int n = f.repeat;
  if (n < 1) return;
  auto ring = [&](int k) -> float& { return f.at(kRing, k); };
  std::int32_t& count = f[kCount];
  BoolWord& ready = f[kReady];
  std::int32_t& index = f[kIndex];
  const std::int32_t rate = f[kRateCopy] = f[kRate];

  // Wraps rather than overflows while a reset is held against a huge LOG_RATE.
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
  const bool reset = f.wired(kReset) && f[kReset] == 1;
  if (reset || ready == 0) {
    if (ready == 0 || count > rate) {
      ready = AllRgExecutedwMMM == 1 ? 1 : 0;
      const float fill = f.wired(kFill) ? f[kFill] : f[kIn];
      for (int k = 0; k < n; ++k) ring(k) = fill;
      index = 0;
      f[kOut] = fill;
      count = 1;
    }
  } else if (count > rate) {
    const int at = index >= 0 && index < n ? index : 0;
    ring(at) = f[kIn];
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) sum += ring(k);
    f[kOut] = sum / static_cast<float>(n);
    count = 1;
    index = at + 1 < n ? at + 1 : 0;
  }
}

}  // namespace

BlockTypeDef runningAverageType() {
  return {.name = "RUNNING_AVG", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxSamples,
          .step = runningAverageStep};
}
